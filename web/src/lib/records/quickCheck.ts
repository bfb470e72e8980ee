// A quick answer to "do the bounds hold, and would the schema accept this value exactly as it is?",
// compiled once per schema. Parsing with zod copies every object it reads, which is most of an
// event's cost; where the schema changes nothing (no transform, no default, unknown fields let
// through) a value it accepts comes out equal to the value that went in, so a plain walk of the
// same rules can answer instead. The walk keeps the bounds as it goes (bounds.ts), so each value is
// read once: a field the schema names meets its field's check and the bounds together, any other
// field the bounds alone. It says yes only where both surely hold; anything else (a refusal, a
// value the walk does not know) goes to the bounds walk and the schema, which alone name why they
// refuse. The one change it makes itself is an id map's: the record it accepted loses its
// prototype, as the schema's copy would.
import { z } from 'zod';
import { DEFAULT_BOUNDS, visitCounted, type Walk } from './bounds';
import { hasSomeId, idMapRecord, someIdKeysOf } from './schemas';

export type QuickCheck = (value: unknown) => boolean;
/** The check of one value at its depth; whoever holds the value has counted it already. */
type NodeCheck = (value: unknown, depth: number) => boolean;

const bounds = DEFAULT_BOUNDS;
// One walk for every check: the page thread runs one check at a time.
const walk: Walk = { bounds, values: 0 };

/** Counts the values a list or an object holds; false once there are too many. */
function counted(held: number): boolean {
  walk.values += held;
  return walk.values <= bounds.maxValues;
}

type Def = { typeName?: string; [key: string]: unknown };
type Limit = { value: number } | null;

/** An object or list below which the bounds allow no more nesting. */
function tooDeep(depth: number): boolean {
  return depth >= bounds.maxDepth;
}

// An own "__proto__" key would turn into the prototype of the schema's copy; the key walks refuse it.
function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/** What a text, number or flag also accepts when optional or nullable: its check stays one call. */
interface Also {
  absent: boolean;
  nil: boolean;
}

const NOTHING_ELSE: Also = { absent: false, nil: false };

function stringCheck(def: Def, { absent, nil }: Also): NodeCheck | null {
  let min = 0;
  let max: number = bounds.maxText;
  for (const check of def.checks as { kind: string; value: number }[]) {
    if (check.kind === 'min') min = Math.max(min, check.value);
    else if (check.kind === 'max') max = Math.min(max, check.value);
    else return null;
  }
  return (value) =>
    typeof value === 'string'
      ? value.length >= min && value.length <= max
      : (absent && value === undefined) || (nil && value === null);
}

// The bounds refuse every number that is not finite, so the check does too.
function numberCheck(def: Def, { absent, nil }: Also): NodeCheck | null {
  let integer = false;
  let low = -Infinity;
  let high = Infinity;
  let lowIncluded = true;
  let highIncluded = true;
  for (const check of def.checks as { kind: string; value: number; inclusive: boolean }[]) {
    if (check.kind === 'finite') continue;
    if (check.kind === 'int') integer = true;
    else if (check.kind === 'min') {
      if (check.value > low || (check.value === low && !check.inclusive)) [low, lowIncluded] = [check.value, check.inclusive];
    } else if (check.kind === 'max') {
      if (check.value < high || (check.value === high && !check.inclusive)) [high, highIncluded] = [check.value, check.inclusive];
    } else return null;
  }
  return (value) =>
    typeof value === 'number'
      ? Number.isFinite(value) &&
        (!integer || Number.isInteger(value)) &&
        (lowIncluded ? value >= low : value > low) &&
        (highIncluded ? value <= high : value < high)
      : (absent && value === undefined) || (nil && value === null);
}

function booleanCheck({ absent, nil }: Also): NodeCheck {
  return (value) =>
    typeof value === 'boolean' || (absent && value === undefined) || (nil && value === null);
}

/** The one-call check of a text, number or flag, or null for any other kind of value. */
function leafCheck(schema: z.ZodTypeAny, also: Also): NodeCheck | null {
  const def = schema._def as Def;
  if (def.coerce === true || idMapRecord(schema)) return null;
  switch (def.typeName) {
    case z.ZodFirstPartyTypeKind.ZodString:
      return stringCheck(def, also);
    case z.ZodFirstPartyTypeKind.ZodNumber:
      return numberCheck(def, also);
    case z.ZodFirstPartyTypeKind.ZodBoolean:
      return booleanCheck(also);
    default:
      return null;
  }
}

/** An optional or nullable value: one call for a text, number or flag, else around its inner check. */
function wrappedCheck(schema: z.ZodTypeAny): NodeCheck | null {
  const also: Also = { absent: false, nil: false };
  let core = schema;
  for (;;) {
    const def = core._def as Def;
    if (def.typeName === z.ZodFirstPartyTypeKind.ZodOptional) also.absent = true;
    else if (def.typeName === z.ZodFirstPartyTypeKind.ZodNullable) also.nil = true;
    else break;
    core = def.innerType as z.ZodTypeAny;
  }
  const leaf = leafCheck(core, also);
  if (leaf) return leaf;
  const def = schema._def as Def;
  const inner = nodeCheck(def.innerType as z.ZodTypeAny);
  if (!inner) return null;
  return def.typeName === z.ZodFirstPartyTypeKind.ZodOptional
    ? (value, depth) => value === undefined || inner(value, depth)
    : (value, depth) => value === null || inner(value, depth);
}

function arrayCheck(def: Def): NodeCheck | null {
  const item = nodeCheck(def.type as z.ZodTypeAny);
  if (!item) return null;
  const min = (def.minLength as Limit)?.value ?? 0;
  const max = Math.min((def.maxLength as Limit)?.value ?? Infinity, bounds.maxList);
  const exact = (def.exactLength as Limit)?.value;
  return (value, depth) => {
    if (!Array.isArray(value) || tooDeep(depth)) return false;
    const length = value.length;
    if (length < min || length > max || (exact !== undefined && length !== exact)) return false;
    if (!counted(length)) return false;
    const below = depth + 1;
    for (let i = 0; i < length; i++) if (!item(value[i], below)) return false;
    return true;
  };
}

/** Whether a check accepts a field that is absent; a check that cannot say counts as no. */
function acceptsAbsent(check: NodeCheck): boolean {
  try {
    return check(undefined, 0);
  } catch {
    return false;
  }
}

/** A value no schema reads further: the bounds alone. */
function boundsOnly(value: unknown, depth: number): boolean {
  return visitCounted(value, depth, walk) === null;
}

/** The checks of one order of keys: per key its field's check, or null for a field of its own. */
interface KeyOrder {
  keys: string[];
  /** Where the keys of which one must hold a non-empty text (`withSomeId`) are. */
  idAt: boolean[];
  checks: (NodeCheck | null)[];
  required: number;
  protoKey: boolean;
}

function sameKeys(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** A non-empty text where a `withSomeId` key is, the one kind of id it counts. */
function isSomeId(idAt: boolean, field: unknown): boolean {
  return idAt && typeof field === 'string' && field !== '';
}

/**
 * The check of an object; with `idKeys` (the rule of `withSomeId`) one of those keys must also
 * hold a non-empty text, read in the same walk.
 */
function objectCheck(schema: z.AnyZodObject, def: Def, idKeys?: readonly string[]): NodeCheck | null {
  const catchall = (def.catchall as z.ZodTypeAny)._def as Def;
  if (def.unknownKeys !== 'passthrough' || catchall.typeName !== z.ZodFirstPartyTypeKind.ZodNever) return null;
  const keys: string[] = [];
  const checks: NodeCheck[] = [];
  for (const [key, field] of Object.entries(schema.shape as z.ZodRawShape)) {
    const check = nodeCheck(field);
    if (!check) return null;
    keys.push(key);
    checks.push(check);
  }
  const byKey = new Map(keys.map((key, i) => [key, checks[i]!]));
  const required = new Set(keys.filter((_, i) => !acceptsAbsent(checks[i]!)));
  // A field the prototype answers reads differently once absent: such shapes also read the fields
  // the value lacks, as the schema does.
  const ownFieldsOnly = !keys.some((key) => key in Object.prototype);
  // Records of one kind mostly come with their keys in one order: the last order's checks are kept.
  const needsId = idKeys !== undefined;
  let last: KeyOrder = { keys: [], idAt: [], checks: [], required: 0, protoKey: false };
  const orderOf = (present: string[]): KeyOrder => {
    if (!sameKeys(present, last.keys)) {
      last = {
        keys: present,
        idAt: present.map((key) => idKeys?.includes(key) ?? false),
        checks: present.map((key) => byKey.get(key) ?? null),
        required: present.filter((key) => required.has(key)).length,
        protoKey: present.includes('__proto__'),
      };
    }
    return last;
  };
  const fieldsHold = (value: Record<string, unknown>, order: KeyOrder, below: number): boolean => {
    if (order.protoKey || (ownFieldsOnly && order.required !== required.size)) return false;
    if (!counted(order.keys.length)) return false;
    if (ownFieldsOnly) return true;
    for (let i = 0; i < keys.length; i++) {
      if (!Object.hasOwn(value, keys[i]!) && !checks[i]!(value[keys[i]!], below)) return false;
    }
    return true;
  };
  // A new order of keys: the keys and values listed, the order kept for the records after it.
  // What a walk in the last order had counted below its first fields counts again: more values
  // only make the walk stricter, and the bounds walk and the schema decide.
  const inNewOrder = (value: Record<string, unknown>, below: number): boolean => {
    const present = Object.keys(value);
    if (present.length > bounds.maxList) return false;
    const order = orderOf(present);
    const values = Object.values(value);
    let hasId = !needsId;
    for (let i = 0; i < values.length; i++) {
      const check = order.checks[i];
      if (!(check ? check(values[i], below) : boundsOnly(values[i], below))) return false;
      hasId ||= isSomeId(order.idAt[i]!, values[i]);
    }
    return hasId && fieldsHold(value, order, below);
  };
  return (value, depth) => {
    if (!isPlainObject(value) || tooDeep(depth)) return false;
    const below = depth + 1;
    // The keys in the last order, read without listing them; an inherited or missing key ends
    // the match, and the value is read again in its own order.
    const order = last;
    let hasId = !needsId;
    let i = 0;
    for (const key in value) {
      if (key !== order.keys[i]) return inNewOrder(value, below);
      const field = value[key];
      const check = order.checks[i];
      if (!(check ? check(field, below) : boundsOnly(field, below))) return false;
      hasId ||= isSomeId(order.idAt[i]!, field);
      i += 1;
    }
    if (i !== order.keys.length) return inNewOrder(value, below);
    return hasId && fieldsHold(value, order, below);
  };
}

function recordCheck(def: Def): NodeCheck | null {
  const key = nodeCheck(def.keyType as z.ZodTypeAny);
  const entry = nodeCheck(def.valueType as z.ZodTypeAny);
  if (!key || !entry) return null;
  return (value, depth) => {
    if (!isPlainObject(value) || tooDeep(depth)) return false;
    const names = Object.keys(value);
    if (names.length > bounds.maxList) return false;
    const below = depth + 1;
    for (let i = 0; i < names.length; i++) {
      const name = names[i]!;
      if (name === '__proto__' || !counted(1) || !key(name, below) || !entry(value[name], below)) return false;
    }
    return true;
  };
}

// A failed option may have counted part of the value: each option starts from the same count.
function unionCheck(options: readonly z.ZodTypeAny[]): NodeCheck | null {
  const checks = options.map(nodeCheck);
  if (checks.some((check) => check === null)) return null;
  return (value, depth) => {
    const start = walk.values;
    for (const check of checks) {
      walk.values = start;
      if (check!(value, depth)) return true;
    }
    return false;
  };
}

function discriminatedCheck(def: Def): NodeCheck | null {
  const discriminator = def.discriminator as string;
  const checks = new Map<unknown, NodeCheck>();
  for (const [tag, option] of def.optionsMap as Map<unknown, z.ZodTypeAny>) {
    const check = nodeCheck(option);
    if (!check) return null;
    checks.set(tag, check);
  }
  return (value, depth) => isPlainObject(value) && (checks.get(value[discriminator])?.(value, depth) ?? false);
}

// Both sides walk the same value: it counts once, by the larger of their counts.
function intersectionCheck(def: Def): NodeCheck | null {
  const left = nodeCheck(def.left as z.ZodTypeAny);
  const right = nodeCheck(def.right as z.ZodTypeAny);
  if (!left || !right) return null;
  return (value, depth) => {
    const start = walk.values;
    if (!left(value, depth)) return false;
    const afterLeft = walk.values;
    walk.values = start;
    if (!right(value, depth)) return false;
    walk.values = Math.max(afterLeft, walk.values);
    return true;
  };
}

type Refinement = (value: unknown, context: { addIssue: () => void; path: [] }) => unknown;

function refinementCheck(def: Def): NodeCheck | null {
  const effect = def.effect as { type: string; refinement?: Refinement };
  const inner = nodeCheck(def.schema as z.ZodTypeAny);
  if (effect.type !== 'refinement' || !inner || !effect.refinement) return null;
  const refinement = effect.refinement;
  // One context for every call: the page thread runs one check at a time.
  let refused = false;
  const context = { addIssue: () => void (refused = true), path: [] as [] };
  return (value, depth) => {
    if (!inner(value, depth)) return false;
    refused = false;
    const answer = refinement(value, context);
    return !refused && !(answer instanceof Promise);
  };
}

// The rule of `withSomeId` read directly, without the schema's wrapper around it.
function someIdCheck(def: Def, keys: readonly string[]): NodeCheck | null {
  const schema = def.schema as z.ZodTypeAny;
  const innerDef = schema._def as Def;
  if (innerDef.typeName === z.ZodFirstPartyTypeKind.ZodObject) {
    return objectCheck(schema as z.AnyZodObject, innerDef, keys);
  }
  const inner = nodeCheck(schema);
  return inner && ((value, depth) => inner(value, depth) && hasSomeId(value as Record<string, unknown>, keys));
}

function idMapCheck(record: z.ZodTypeAny): NodeCheck | null {
  const check = nodeCheck(record);
  return (
    check &&
    ((value, depth) => {
      if (!check(value, depth)) return false;
      Object.setPrototypeOf(value, null);
      return true;
    })
  );
}

function compileDef(schema: z.ZodTypeAny): NodeCheck | null {
  const record = idMapRecord(schema);
  if (record) return idMapCheck(record);
  const def = schema._def as Def;
  if (def.coerce === true) return null;
  switch (def.typeName) {
    case z.ZodFirstPartyTypeKind.ZodString:
    case z.ZodFirstPartyTypeKind.ZodNumber:
    case z.ZodFirstPartyTypeKind.ZodBoolean:
      return leafCheck(schema, NOTHING_ELSE);
    case z.ZodFirstPartyTypeKind.ZodUnknown:
    case z.ZodFirstPartyTypeKind.ZodAny:
      return boundsOnly;
    case z.ZodFirstPartyTypeKind.ZodLiteral:
      return (value) => value === def.value;
    case z.ZodFirstPartyTypeKind.ZodEnum: {
      const values = def.values as readonly string[];
      return (value) => typeof value === 'string' && values.includes(value);
    }
    case z.ZodFirstPartyTypeKind.ZodOptional:
    case z.ZodFirstPartyTypeKind.ZodNullable:
      return wrappedCheck(schema);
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
    case z.ZodFirstPartyTypeKind.ZodIntersection:
      return intersectionCheck(def);
    case z.ZodFirstPartyTypeKind.ZodEffects: {
      const idKeys = someIdKeysOf(schema);
      return idKeys ? someIdCheck(def, idKeys) : refinementCheck(def);
    }
    default:
      return null;
  }
}

const nodeChecks = new WeakMap<z.ZodTypeAny, NodeCheck | null>();

function nodeCheck(schema: z.ZodTypeAny): NodeCheck | null {
  const known = nodeChecks.get(schema);
  if (known !== undefined) return known;
  const check = compileDef(schema);
  nodeChecks.set(schema, check);
  return check;
}

const compiled = new WeakMap<z.ZodTypeAny, QuickCheck | null>();

/**
 * The schema's quick check with the bounds, or null where only the schema can answer (it changes
 * what it accepts).
 */
export function compile(schema: z.ZodTypeAny): QuickCheck | null {
  const known = compiled.get(schema);
  if (known !== undefined) return known;
  const check = nodeCheck(schema);
  const quick: QuickCheck | null =
    check &&
    ((value) => {
      walk.values = 1;
      return check(value, 0);
    });
  compiled.set(schema, quick);
  return quick;
}
