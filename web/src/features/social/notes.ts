// The signed-in user's private notes on other users.
import { proxy } from 'valtio';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { createStoreHook } from '../../lib/storeHook';

const logger = createLogger('userNotes');

export const userNoteState = proxy<{ notes: Record<string, string> }>({ notes: {} });

export const useNoteStore = createStoreHook(userNoteState);

/** The notes of the session's hydration. */
export function loadNotes(map: unknown): void {
  const notes: Record<string, string> = {};
  if (isRecord(map)) {
    for (const [userId, note] of Object.entries(map)) if (typeof note === 'string' && note) notes[userId] = note;
  }
  userNoteState.notes = notes;
}

export function updateNoteFromEvent(userId: string, note: string | null): void {
  if (!userId) return;
  if (note) {
    if (userNoteState.notes[userId] !== note) userNoteState.notes[userId] = note;
  } else {
    delete userNoteState.notes[userId];
  }
}

export async function saveUserNote(userId: string, value: string): Promise<void> {
  const trimmed = value.trim();
  try {
    await apiFetch(API_ENDPOINTS.USER_NOTE(userId), { method: 'PUT', body: { note: trimmed || null } });
  } catch (error) {
    logger.error('Failed to save note:', error);
    throw error;
  }
  updateNoteFromEvent(userId, trimmed || null);
}

export function resetNotes(): void {
  userNoteState.notes = {};
}
