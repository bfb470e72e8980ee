import { randomBytes } from 'node:crypto';

const ID = /^[0-9a-f]{24}$/;

/** A new record id: 24 lowercase hex characters, as the platform mints them. */
export function newId(): string {
  return randomBytes(12).toString('hex');
}

export function isId(value: unknown): value is string {
  return typeof value === 'string' && ID.test(value);
}
