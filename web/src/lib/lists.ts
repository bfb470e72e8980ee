// Copy-on-write edits of long lists: one pass and one copy, and the same list back when nothing
// matched, so a store can tell "no change" by identity.

/** The list with every matching entry changed; the list itself when none matches. */
export function replaceWhere<T>(list: readonly T[], matches: (entry: T) => boolean, change: (entry: T) => T): T[] {
  let next: T[] | undefined;
  for (let i = 0; i < list.length; i++) {
    const entry = list[i] as T;
    if (!matches(entry)) continue;
    next ??= list.slice();
    next[i] = change(entry);
  }
  return next ?? (list as T[]);
}

/** The list with its first matching entry changed, for lists keyed by a unique id; the list itself
 * when none matches. */
export function replaceFirst<T>(list: readonly T[], matches: (entry: T) => boolean, change: (entry: T) => T): T[] {
  const index = list.findIndex(matches);
  if (index === -1) return list as T[];
  const next = list.slice();
  next[index] = change(list[index] as T);
  return next;
}
