// A quick answer to "would the schema accept this value exactly as it is?", compiled once per schema.
// Parsing with zod copies every object it reads, which is most of an event's cost; where the
// schema changes nothing (no transform, no default, unknown fields let through) a value it accepts
// comes out equal to the value that went in, so a plain walk of the same rules can answer instead.
// The walk says yes only where the schema surely accepts; anything else (a refusal, a value
// the walk does not know) goes to the schema, which alone names why it refuses. The one change
// it makes itself is an id map's: the record it accepted loses its prototype, as the schema's
// copy would.
import { z } from 'zod';
import { idMapRecord } from './schemas';

const hasOwn = Object.prototype.hasOwnProperty;

export type QuickCheck = (value: unknown) => boolean;

type Def = { typeName?: string; [key: string]: unknown };
type Limit = { value: number } | null;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return (prototype === Object.prototype || prototype === null) && !Object.hasOwn(value, '__proto__');
}

function stringCheck(def: Def): QuickCheck | null {
  let min = 0;
  let max = Infinity;
  for (const check of def.checks as { kind: string; value: number }[]) {
    if (check.kind === 'min') min = Math.max(min, check.value);
    else if (check.kind === 'max') max = Math.min(max, check.value);
    else return null;
  }
  return (value) => typeof value === 'string' && value.length >= min && value.length <= max;
}

function numberCheck(def: Def): QuickCheck | null {
  let finite = false;
  let integer = false;
  let low = -Infinity;
  let high = Infinity;
  let lowIncluded = true;
  let highIncluded = true;
  for (const check of def.checks as { kind: string; value: number; inclusive: boolean }[]) {
    if (check.kind === 'finite') finite = true;
    else if (check.kind === 'int') integer = true;
    else if (check.kind === 'min') {
      if (check.value > low || (check.value === low && !check.inclusive)) [low, lowIncluded] = [check.value, check.inclusive];
    } else if (check.kind === 'max') {
      if (check.value < high || (check.value === high && !check.inclusive)) [high, highIncluded] = [check.value, check.inclusive];
    } else return null;
  }
  return (value) =>
    typeof value === 'number' &&
    !Number.isNaN(value) &&
    (!finite || Number.isFinite(value)) &&
    (!integer || Number.isInteger(value)) &&
    (lowIncluded ? value >= low : value > low) &&
    (highIncluded ? value <= high : value < high);
}

function arrayCheck(def: Def): QuickCheck | null {
  const item = compile(def.type as z.ZodTypeAny);
  if (!item) return null;
  const min = (def.minLength as Limit)?.value ?? 0;
  const max = (def.maxLength as Limit)?.value ?? Infinity;
  const exact = (def.exactLength as Limit)?.value;
  return (value) => {
    if (!Array.isArray(value) || value.length < min || value.length > max) return false;
    if (exact !== undefined && value.length !== exact) return false;
    for (let i = 0; i < value.length; i++) if (!item(value[i])) return false;
    return true;
  };
}

/** Whether a check accepts a field that is absent; a check that cannot say counts as no. */
function acceptsAbsent(check: QuickCheck): boolean {
  try {
    return check(undefined);
  } catch {
    return false;
  }
}

function objectCheck(schema: z.AnyZodObject, def: Def): QuickCheck | null {
  const catchall = (def.catchall as z.ZodTypeAny)._def as Def;
  if (def.unknownKeys !== 'passthrough' || catchall.typeName !== z.ZodFirstPartyTypeKind.ZodNever) return null;
  const keys: string[] = [];
  const checks: QuickCheck[] = [];
  for (const [key, field] of Object.entries(schema.shape as z.ZodRawShape)) {
    const check = compile(field);
    if (!check) return null;
    keys.push(key);
    checks.push(check);
  }
  const byKey = new Map(keys.map((key, i) => [key, checks[i]!]));
  const required = keys.filter((key) => !acceptsAbsent(byKey.get(key)!));
  // A field the prototype answers would read differently once absent; such shapes read every field.
  const ownFieldsOnly = !keys.some((key) => key in Object.prototype);
  return (value) => {
    if (!isPlainObject(value)) return false;
    // for-in over own keys: no list of them is made.
    let present = 0;
    for (const key in value) if (hasOwn.call(value, key)) present += 1;
    if (!ownFieldsOnly || present >= keys.length) {
      for (let i = 0; i < keys.length; i++) if (!checks[i]!(value[keys[i]!])) return false;
      return true;
    }
    // Records often carry a few of many optional fields: reading only those is the same answer.
    for (let i = 0; i < required.length; i++) if (!Object.hasOwn(value, required[i]!)) return false;
    for (const key in value) {
      if (!hasOwn.call(value, key)) continue;
      const check = byKey.get(key);
      if (check && !check(value[key])) return false;
    }
    return true;
  };
}

function recordCheck(def: Def): QuickCheck | null {
  const key = compile(def.keyType as z.ZodTypeAny);
  const entry = compile(def.valueType as z.ZodTypeAny);
  if (!key || !entry) return null;
  return (value) => {
    if (!isPlainObject(value)) return false;
    for (const name in value) if (hasOwn.call(value, name) && (!key(name) || !entry(value[name]))) return false;
    return true;
  };
}

function unionCheck(options: readonly z.ZodTypeAny[]): QuickCheck | null {
  const checks = options.map(compile);
  if (checks.some((check) => check === null)) return null;
  return (value) => checks.some((check) => check!(value));
}

function discriminatedCheck(def: Def): QuickCheck | null {
  const discriminator = def.discriminator as string;
  const checks = new Map<unknown, QuickCheck>();
  for (const [tag, option] of def.optionsMap as Map<unknown, z.ZodTypeAny>) {
    const check = compile(option);
    if (!check) return null;
    checks.set(tag, check);
  }
  return (value) => isPlainObject(value) && (checks.get(value[discriminator])?.(value) ?? false);
}

type Refinement = (value: unknown, context: { addIssue: () => void; path: [] }) => unknown;

function refinementCheck(def: Def): QuickCheck | null {
  const effect = def.effect as { type: string; refinement?: Refinement };
  const inner = compile(def.schema as z.ZodTypeAny);
  if (effect.type !== 'refinement' || !inner || !effect.refinement) return null;
  const refinement = effect.refinement;
  // One context for every call: the page thread runs one check at a time.
  let refused = false;
  const context = { addIssue: () => void (refused = true), path: [] as [] };
  return (value) => {
    if (!inner(value)) return false;
    refused = false;
    const answer = refinement(value, context);
    return !refused && !(answer instanceof Promise);
  };
}

function idMapCheck(record: z.ZodTypeAny): QuickCheck | null {
  const check = compile(record);
  return (
    check &&
    ((value) => {
      if (!check(value)) return false;
      Object.setPrototypeOf(value, null);
      return true;
    })
  );
}

function compileDef(schema: z.ZodTypeAny): QuickCheck | null {
  const record = idMapRecord(schema);
  if (record) return idMapCheck(record);
  const def = schema._def as Def;
  if (def.coerce === true) return null;
  switch (def.typeName) {
    case z.ZodFirstPartyTypeKind.ZodString:
      return stringCheck(def);
    case z.ZodFirstPartyTypeKind.ZodNumber:
      return numberCheck(def);
    case z.ZodFirstPartyTypeKind.ZodBoolean:
      return (value) => typeof value === 'boolean';
    case z.ZodFirstPartyTypeKind.ZodUnknown:
    case z.ZodFirstPartyTypeKind.ZodAny:
      return () => true;
    case z.ZodFirstPartyTypeKind.ZodLiteral:
      return (value) => value === def.value;
    case z.ZodFirstPartyTypeKind.ZodEnum: {
      const values = def.values as readonly string[];
      return (value) => typeof value === 'string' && values.includes(value);
    }
    case z.ZodFirstPartyTypeKind.ZodOptional: {
      const inner = compile(def.innerType as z.ZodTypeAny);
      return inner && ((value) => value === undefined || inner(value));
    }
    case z.ZodFirstPartyTypeKind.ZodNullable: {
      const inner = compile(def.innerType as z.ZodTypeAny);
      return inner && ((value) => value === null || inner(value));
    }
    case z.ZodFirstPartyTypeKind.ZodArray:
      return arrayCheck(def);
    case z.ZodFirstPartyTypeKind.ZodObject:
      return objectCheck(schema as z.AnyZodObject, def);
    case z.ZodFirstPartyTypeKind.ZodRecord:
      return recordCheck(def);
    case z.ZodFirstPartyTypeKind.ZodUnion:
      return unionCheck(def.options as z.ZodTypeAny[]);
    case z.ZodFirstPartyTypeKind.ZodDiscriminatedUnion:
      return discriminatedCheck(def);
    case z.ZodFirstPartyTypeKind.ZodIntersection: {
      const left = compile(def.left as z.ZodTypeAny);
      const right = compile(def.right as z.ZodTypeAny);
      return left && right && ((value) => left(value) && right(value));
    }
    case z.ZodFirstPartyTypeKind.ZodEffects:
      return refinementCheck(def);
    default:
      return null;
  }
}

const compiled = new WeakMap<z.ZodTypeAny, QuickCheck | null>();

/** The schema's quick check, or null where only the schema can answer (it changes what it accepts). */
export function compile(schema: z.ZodTypeAny): QuickCheck | null {
  const known = compiled.get(schema);
  if (known !== undefined) return known;
  const check = compileDef(schema);
  compiled.set(schema, check);
  return check;
}
