// Size limits every outside value meets before a schema reads it: a value nested too deep, a text
// or list too long, too many values in all, or a number that is not finite is refused whole. The
// walk stops at the first excess, so a hostile value costs no more than the limits allow.

const hasOwn = Object.prototype.hasOwnProperty;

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
interface Walk {
  bounds: Bounds;
  values: number;
}

function visit(node: unknown, depth: number, walk: Walk): string | null {
  const { bounds } = walk;
  walk.values += 1;
  if (walk.values > bounds.maxValues) return `more than ${bounds.maxValues} values`;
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
  // for-in with the own-key test reads the same keys as Object.keys without making a list of them;
  // counting first refuses an object with too many keys before any of its values is read.
  let count = 0;
  for (const key in node) if (hasOwn.call(node, key)) count += 1;
  if (count > bounds.maxList) return `more than ${bounds.maxList} keys`;
  for (const key in node) {
    if (!hasOwn.call(node, key)) continue;
    const found = visit((node as Record<string, unknown>)[key], depth + 1, walk);
    if (found !== null) return found;
  }
  return null;
}

/** Why the value exceeds the bounds, or null when it keeps them. */
export function boundsViolation(value: unknown, bounds: Bounds = DEFAULT_BOUNDS): string | null {
  return visit(value, 0, { bounds, values: 0 });
}
