// Whether the dock is open, kept in local storage. Storage that cannot be read or written leaves the
// dock collapsed at start and otherwise working.

export const EXPANDED_KEY = 'vornel-resource-dock-expanded';

export function readExpanded(): boolean {
  try {
    return typeof window !== 'undefined' && window.localStorage.getItem(EXPANDED_KEY) === '1';
  } catch {
    return false;
  }
}

export function writeExpanded(expanded: boolean): void {
  try {
    window.localStorage.setItem(EXPANDED_KEY, expanded ? '1' : '0');
  } catch {
    // Only the next start's state is lost.
  }
}
