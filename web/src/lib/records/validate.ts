// One check for every value from outside: the bounds first, then the record's schema. A refusal
// names where and why, never the value itself, so nothing the platform sent reaches a log.
import type { z } from 'zod';
import { boundsViolation } from './bounds';
import { compile } from './quickCheck';

export type Checked<T> = { ok: true; value: T } | { ok: false; reason: string };

const MAX_SEGMENT = 64;

function pathText(path: readonly (string | number)[]): string {
  if (path.length === 0) return 'payload';
  return path
    .map((segment) => (typeof segment === 'number' ? `[${segment}]` : segment.slice(0, MAX_SEGMENT)))
    .join('.');
}

function issueText(issue: z.ZodIssue): string {
  const where = pathText(issue.path);
  switch (issue.code) {
    case 'invalid_type':
      return `${where}: expected ${issue.expected}, got ${issue.received}`;
    case 'custom':
      return `${where}: ${issue.message}`;
    default:
      return `${where}: ${issue.code}`;
  }
}

/** The value as the schema reads it, or why it was refused. */
export function checkRecord<T>(schema: z.ZodType<T, z.ZodTypeDef, unknown>, value: unknown): Checked<T> {
  let excess: string | null;
  let parsed: z.SafeParseReturnType<unknown, T>;
  // A value with throwing getters is no record; it never escapes as an exception.
  try {
    // What keeps the bounds and what the schema would accept unchanged is answered in one walk,
    // without the schema's copy; the rest meets the bounds and the schema, which name the reason.
    if (compile(schema)?.(value)) return { ok: true, value: value as T };
    excess = boundsViolation(value);
    if (excess !== null) return { ok: false, reason: excess };
    parsed = schema.safeParse(value);
  } catch {
    return { ok: false, reason: 'unreadable value' };
  }
  if (parsed.success) return { ok: true, value: parsed.data };
  const [first] = parsed.error.issues;
  return { ok: false, reason: first ? issueText(first) : 'refused' };
}
