// Size limits every outside value meets before a schema reads it: a value nested too deep, a text
// or list too long, too many values in all, or a number that is not finite is refused whole. The
// walk stops at the first excess, so a hostile value costs no more than the limits allow.

export interface Bounds {
  maxDepth: number;
  maxText: number;
  maxList: number;
  maxValues: number;
}

export const DEFAULT_BOUNDS: Bounds = {
  maxDepth: 24,
  maxText: 100_000,
  maxList: 50_000,
  maxValues: 1_000_000,
};

/** How many values a walk has seen; one per walk, so a nested call needs no closure. */
export interface Walk {
  bounds: Bounds;
  values: number;
}

function visit(node: unknown, depth: number, walk: Walk): string | null {
  walk.values += 1;
  if (walk.values > walk.bounds.maxValues) return `more than ${walk.bounds.maxValues} values`;
  return visitCounted(node, depth, walk);
}

/** Why the node or what it holds exceeds the bounds, the node itself already counted. */
export function visitCounted(node: unknown, depth: number, walk: Walk): string | null {
  const { bounds } = walk;
  switch (typeof node) {
    case 'string':
      return node.length > bounds.maxText ? `text longer than ${bounds.maxText}` : null;
    case 'number':
      return Number.isFinite(node) ? null : 'not a finite number';
    case 'function':
    case 'symbol':
    case 'bigint':
      return 'not a JSON value';
    case 'object':
      break;
    default:
      return null;
  }
  if (node === null) return null;
  if (depth >= bounds.maxDepth) return `nested deeper than ${bounds.maxDepth}`;
  if (Array.isArray(node)) {
    if (node.length > bounds.maxList) return `list longer than ${bounds.maxList}`;
    for (let i = 0; i < node.length; i++) {
      const found = visit(node[i], depth + 1, walk);
      if (found !== null) return found;
    }
    return null;
  }
  // The values in one call: reading each by its key costs a lookup per field.
  const values = Object.values(node);
  if (values.length > bounds.maxList) return `more than ${bounds.maxList} keys`;
  for (let i = 0; i < values.length; i++) {
    const found = visit(values[i], depth + 1, walk);
    if (found !== null) return found;
  }
  return null;
}

/** Why the value exceeds the bounds, or null when it keeps them. */
export function boundsViolation(value: unknown, bounds: Bounds = DEFAULT_BOUNDS): string | null {
  return visit(value, 0, { bounds, values: 0 });
}
