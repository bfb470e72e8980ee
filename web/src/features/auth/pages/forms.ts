// Rules of the sign-in, second-factor and registration forms, kept apart from the views so
// they can be checked on their own.
import { plural, t } from '@lingui/core/macro';
import { z } from 'zod';

// The address rule of the schema library, so the sign-in form, the start page, needs no schemas.
const EMAIL = /^(?!\.)(?!.*\.\.)([A-Z0-9_'+\-\.]*)[A-Z0-9_+-]@([A-Z0-9][A-Z0-9\-]*\.)+[A-Z]{2,}$/i;

export interface LoginFields {
  email: string;
  password: string;
}

/** What keeps the sign-in form from being sent, by field; empty when it may be sent. */
export function loginProblems({ email, password }: LoginFields): Partial<Record<keyof LoginFields, string>> {
  const problems: Partial<Record<keyof LoginFields, string>> = {};
  if (email.length === 0) problems.email = t`Email is required`;
  else if (!EMAIL.test(email)) problems.email = t`Invalid email address`;
  if (password.length === 0) problems.password = t`Password is required`;
  return problems;
}

const AUTHENTICATOR_CODE = /^\d{6}$/;
const BACKUP_CODE = /^[A-Fa-f0-9]{8}-?[A-Fa-f0-9]{8}$/;

export const codeSchema = () =>
  z.object({
    code: z
      .string()
      .transform((value) => value.trim())
      .refine((value) => AUTHENTICATOR_CODE.test(value) || BACKUP_CODE.test(value), {
        message: t`Enter a 6-digit code or a backup code`,
      }),
  });

export function isCodeValid(code: string): boolean {
  const value = code.trim();
  return AUTHENTICATOR_CODE.test(value) || BACKUP_CODE.test(value);
}

/** What the code field keeps of a keystroke, by mode. */
export function filterCode(value: string, backup: boolean): string {
  if (!backup) return value.replace(/\D/g, '').slice(0, 6);
  return value.toUpperCase().replace(/[^A-F0-9-]/g, '').slice(0, 17);
}

export const MIN_PASSWORD = 8;

export function passwordHint(password: string): string {
  if (password.length === 0) return t`At least 8 characters`;
  const missing = MIN_PASSWORD - password.length;
  if (missing > 0) return plural(missing, { one: '# more character needed', other: '# more characters needed' });
  return t`Strong enough`;
}

let disposable: Promise<Set<string>> | null = null;

// The domain list is large, so it is fetched only when someone types an address.
function disposableDomains(): Promise<Set<string>> {
  disposable ??= import('mailchecker').then((module) => module.blacklist());
  return disposable;
}

function isListed(domain: string, listed: Set<string>): boolean {
  let rest = domain;
  for (;;) {
    if (listed.has(rest)) return true;
    const dot = rest.indexOf('.');
    if (dot === -1) return false;
    rest = rest.slice(dot + 1);
  }
}

/** Why an address cannot register, or null when it may. */
export async function emailRefusal(value: string): Promise<string | null> {
  const email = value.trim().toLowerCase();
  if (email === '') return t`Email is required`;
  const at = email.lastIndexOf('@');
  const local = at === -1 ? email : email.slice(0, at);
  if (local.includes('+')) return t`Email addresses with "+" are not allowed`;
  if (at === -1) return null;
  if (isListed(email.slice(at + 1), await disposableDomains())) {
    return t`Disposable or temporary emails are not allowed`;
  }
  return null;
}

/**
 * The same-origin path a sign-in may continue to, or null. Only "/" not followed by "/" or "\"
 * counts, and the resolved address must keep the page's origin.
 */
export function safeReturnPath(value: string | null | undefined, origin: string): string | null {
  if (!value || !value.startsWith('/') || value[1] === '/' || value[1] === '\\') return null;
  let resolved: URL;
  try {
    resolved = new URL(value, origin);
  } catch {
    return null;
  }
  if (resolved.origin !== new URL(origin).origin) return null;
  return resolved.pathname + resolved.search + resolved.hash;
}
