// Drafts per channel, kept in local storage under the signed-in user's own key, so a draft never
// shows for another account on the same browser.
import { clock } from '../../lib/clock';

const KEY_PREFIX = 'vornel-drafts:';
const WRITE_DELAY_MS = 500;

interface DraftState {
  userId: string | null;
  drafts: Map<string, string>;
  timer: ReturnType<typeof setTimeout> | null;
}

const state: DraftState = { userId: null, drafts: new Map(), timer: null };

export const draftKey = (userId: string) => `${KEY_PREFIX}${userId}`;

function read(userId: string): Map<string, string> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(draftKey(userId)) ?? '{}');
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return new Map();
    return new Map(Object.entries(parsed).filter((entry): entry is [string, string] => typeof entry[1] === 'string'));
  } catch {
    return new Map();
  }
}

function write(): void {
  state.timer = null;
  if (!state.userId) return;
  const kept = Object.fromEntries([...state.drafts].filter(([, text]) => text !== ''));
  if (Object.keys(kept).length === 0) localStorage.removeItem(draftKey(state.userId));
  else localStorage.setItem(draftKey(state.userId), JSON.stringify(kept));
}

function flush(): void {
  clock.clearTimeout(state.timer ?? undefined);
  write();
}

/** Loads the user's drafts; a change of user writes the old user's pending drafts first. */
export function useDraftsOf(userId: string | null): void {
  if (state.userId === userId) return;
  flush();
  state.userId = userId;
  state.drafts = userId ? read(userId) : new Map();
}

export function getDraft(channelId: string): string {
  return state.drafts.get(channelId) ?? '';
}

export function setDraft(channelId: string, text: string): void {
  if (!state.userId) return;
  if (text === '') state.drafts.delete(channelId);
  else state.drafts.set(channelId, text);
  clock.clearTimeout(state.timer ?? undefined);
  state.timer = clock.setTimeout(write, WRITE_DELAY_MS);
}

/** The user-scoped reset: pending writes land under the old user, then nothing is held. */
export function resetDrafts(): void {
  flush();
  state.userId = null;
  state.drafts = new Map();
}
