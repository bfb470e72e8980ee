// Which categories of a server are collapsed, kept per server across reloads.
const keyOf = (serverId: string) => `collapsed-categories-${serverId}`;

export type CollapseMap = Readonly<Record<string, true>>;

export function readCollapsed(serverId: string): CollapseMap {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(keyOf(serverId)) ?? '{}');
    if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return {};
    return Object.fromEntries(Object.entries(stored).filter(([, value]) => value === true)) as CollapseMap;
  } catch {
    return {};
  }
}

export function writeCollapsed(serverId: string, map: CollapseMap): void {
  try {
    localStorage.setItem(keyOf(serverId), JSON.stringify(map));
  } catch {
    // Storage full or refused: the state still holds for this visit.
  }
}

export function toggled(map: CollapseMap, categoryId: string): CollapseMap {
  if (!map[categoryId]) return { ...map, [categoryId]: true };
  const { [categoryId]: _open, ...rest } = map;
  return rest;
}
