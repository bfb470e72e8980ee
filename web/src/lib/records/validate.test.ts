import { z } from 'zod';
import { describe, expect, it } from 'vitest';
import { boundsViolation } from './bounds';
import { checkRecord } from './validate';

function nested(depth: number): unknown {
  let value: unknown = 1;
  for (let i = 0; i < depth; i++) value = [value];
  return value;
}

describe('boundsViolation', () => {
  it.each([
    ['a plain record', { a: 'x', b: [1, 2, { c: true }] }, null],
    ['24 levels', nested(23), null],
    ['25 levels', nested(25), 'nested deeper than 24'],
    ['10,000 levels', nested(10_000), 'nested deeper than 24'],
    ['a long text', { a: 'x'.repeat(100_001) }, 'text longer than 100000'],
    ['a long list', { a: new Array(50_001).fill(0) }, 'list longer than 50000'],
    ['Infinity', { a: [Infinity] }, 'not a finite number'],
    ['NaN', { a: NaN }, 'not a finite number'],
  ])('%s', (_name, value, reason) => {
    expect(boundsViolation(value)).toBe(reason);
  });
});

describe('checkRecord', () => {
  const schema = z.object({ id: z.string(), n: z.number().optional() }).passthrough();

  it('keeps unknown fields and drops a "__proto__" key', () => {
    const checked = checkRecord(schema, JSON.parse('{"id":"a","extra":{"deep":[1]},"__proto__":{"x":1}}'));
    expect(checked).toEqual({ ok: true, value: { id: 'a', extra: { deep: [1] } } });
  });

  it.each([
    [{ n: 1 }, 'id: expected string, got undefined'],
    [{ id: 7 }, 'id: expected string, got number'],
    [{ id: 'a', n: Infinity }, 'not a finite number'],
    [{ id: 'a', n: 'secret-value' }, 'n: expected number, got string'],
  ])('refuses %j saying where and why, never the value', (value, reason) => {
    expect(checkRecord(schema, value)).toEqual({ ok: false, reason });
  });

  it('refuses a value whose reading throws', () => {
    const value = { get id(): string { throw new Error('no'); } };
    expect(checkRecord(schema, value)).toEqual({ ok: false, reason: 'unreadable value' });
  });
});
