// Embeds the user hid on this device: a JSON list of message ids in local storage, newest last,
// capped so it cannot grow without end.
import { proxy, ref } from 'valtio';
import { createLogger } from '../../../lib/logger';
import { createStoreHook } from '../../../lib/storeHook';

export const SUPPRESSED_EMBEDS_KEY = 'vornel-suppressed-embeds';
export const SUPPRESSED_EMBEDS_MAX = 500;

const logger = createLogger('SuppressedEmbeds');

function load(): readonly string[] {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(SUPPRESSED_EMBEDS_KEY) ?? '[]');
    return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export const suppressedEmbedsState = proxy<{ ids: readonly string[] | null }>({ ids: null });

export const useSuppressedEmbeds = createStoreHook(suppressedEmbedsState);

function current(): readonly string[] {
  if (suppressedEmbedsState.ids === null) suppressedEmbedsState.ids = ref([...load()]);
  return suppressedEmbedsState.ids;
}

export function isEmbedSuppressed(messageId: string): boolean {
  return current().includes(messageId);
}

/** Hides or shows the message's embeds; the oldest entries go once the list is full. */
export function toggleSuppressedEmbeds(messageId: string): void {
  const ids = current().filter((id) => id !== messageId);
  if (ids.length === current().length) ids.push(messageId);
  const kept = ids.slice(-SUPPRESSED_EMBEDS_MAX);
  suppressedEmbedsState.ids = ref(kept);
  try {
    localStorage.setItem(SUPPRESSED_EMBEDS_KEY, JSON.stringify(kept));
  } catch (error) {
    logger.warn('Could not store the hidden embeds:', error);
  }
}
