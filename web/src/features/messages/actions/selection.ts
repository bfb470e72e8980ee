// Bulk selection of messages in one channel; toolbars hide while it is on.
import { proxy, ref } from 'valtio';
import { createStoreHook } from '../../../lib/storeHook';

export interface MessageSelectionState {
  active: boolean;
  channelId: string | null;
  selectedIds: Set<string>;
  lastSelectedId: string | null;
}

export const messageSelectionState = proxy<MessageSelectionState>({
  active: false,
  channelId: null,
  selectedIds: ref(new Set<string>()),
  lastSelectedId: null,
});

export const useMessageSelection = createStoreHook(messageSelectionState);

// The set is replaced whole, so views that read it re-render.
function setSelected(ids: Set<string>, last: string | null): void {
  messageSelectionState.selectedIds = ref(ids);
  messageSelectionState.lastSelectedId = last;
}

export function enterSelectionMode(channelId: string): void {
  messageSelectionState.active = true;
  messageSelectionState.channelId = channelId;
  setSelected(new Set(), null);
}

export function exitSelectionMode(): void {
  messageSelectionState.active = false;
  messageSelectionState.channelId = null;
  setSelected(new Set(), null);
}

export function toggleMessageSelection(id: string): void {
  const next = new Set(messageSelectionState.selectedIds);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  setSelected(next, id);
}

/** Adds every id between the two, both included, when both are in `ordered`. */
export function selectMessageRange(fromId: string, toId: string, ordered: readonly string[]): void {
  const from = ordered.indexOf(fromId);
  const to = ordered.indexOf(toId);
  if (from < 0 || to < 0) return;
  const next = new Set(messageSelectionState.selectedIds);
  for (const id of ordered.slice(Math.min(from, to), Math.max(from, to) + 1)) next.add(id);
  setSelected(next, toId);
}

export function selectAll(ids: readonly string[]): void {
  setSelected(new Set(ids), ids.at(-1) ?? null);
}

/**
 * A click on a message in selection mode: toggles it, or with Shift selects the range from the last
 * selected message when that one is in the same group.
 */
export function clickInSelection(id: string, shift: boolean, groupIds: readonly string[]): void {
  const last = messageSelectionState.lastSelectedId;
  if (!shift || last === null) return toggleMessageSelection(id);
  if (groupIds.includes(last)) selectMessageRange(last, id, groupIds);
}
