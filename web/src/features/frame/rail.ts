// Which servers the rail shows and in what order, and how that changes when servers come and go
// or the user drags them. Pure functions over id lists; the rail store keeps the lists.

/** Servers the rail shows when the user never chose. */
export const DEFAULT_RAIL_SIZE = 4;

/** The stored order first (ids still present), then the other servers in store order. */
export function orderedServers(serverIds: readonly string[], storedOrder: readonly string[]): string[] {
  const present = new Set(serverIds);
  const seen = new Set<string>();
  const ordered: string[] = [];
  for (const id of storedOrder) {
    if (present.has(id) && !seen.has(id)) {
      seen.add(id);
      ordered.push(id);
    }
  }
  for (const id of serverIds) if (!seen.has(id)) ordered.push(id);
  return ordered;
}

export interface RailSplit {
  rail: string[];
  drawer: string[];
}

/** With pins: the pinned in pin order, the rest in the drawer; without: the first four. */
export function splitRail(ordered: readonly string[], pins: readonly string[]): RailSplit {
  if (pins.length === 0) {
    return { rail: ordered.slice(0, DEFAULT_RAIL_SIZE), drawer: ordered.slice(DEFAULT_RAIL_SIZE) };
  }
  const present = new Set(ordered);
  const rail = pins.filter((id, index) => present.has(id) && pins.indexOf(id) === index);
  const onRail = new Set(rail);
  return { rail, drawer: ordered.filter((id) => !onRail.has(id)) };
}

/**
 * The pin list after the server list changed from `previous` to `next`: new servers go to the
 * front; when nothing was pinned, the known servers are pinned after them in their order, so
 * none of them leaves the rail because a new one arrived.
 */
export function pinsAfterListChange(
  previous: readonly string[],
  next: readonly string[],
  pins: readonly string[],
  storedOrder: readonly string[],
): string[] {
  const known = new Set(previous);
  const pinned = new Set(pins);
  const added = next.filter((id) => !known.has(id) && !pinned.has(id));
  if (added.length === 0) return [...pins];
  if (pins.length > 0) return [...added, ...pins];
  const still = new Set(next);
  return [...added, ...orderedServers(previous, storedOrder).filter((id) => still.has(id))];
}

/** Moves one rail entry to position `to` (counted in the rail before the move). */
export function moveWithin(rail: readonly string[], id: string, to: number): string[] {
  const from = rail.indexOf(id);
  if (from < 0) return [...rail];
  const without = rail.filter((entry) => entry !== id);
  const at = Math.max(0, Math.min(from < to ? to - 1 : to, without.length));
  without.splice(at, 0, id);
  return without;
}

/** Puts an id into the rail at position `at`, out of wherever it was. */
export function insertAt(rail: readonly string[], id: string, at: number): string[] {
  const without = rail.filter((entry) => entry !== id);
  without.splice(Math.max(0, Math.min(at, without.length)), 0, id);
  return without;
}
