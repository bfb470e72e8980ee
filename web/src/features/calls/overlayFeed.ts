// The overlay feed. Every overlay call of the page (this store's and the media engine's) goes
// through emitToOverlay, the one place that checks for the shell's bridge, and every event through
// emitOverlayEvent, which a disabled overlay silences.
import { emit, invoke, isDesktopShell } from '../../lib/bridge';
import { isRecord, nonEmptyText, type Raw } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import {
  DEFAULT_OVERLAY_POSITION,
  OVERLAY_EVENTS,
  OVERLAY_STORAGE_KEYS,
  type OverlayCallState,
  type OverlayParticipant,
} from '../../lib/records/overlay';
import { getUsersByIds } from '../auth';

const logger = createLogger('CallOverlayFeed');

const { enabled: ENABLED_KEY, position: POSITION_KEY } = OVERLAY_STORAGE_KEYS;

/** An overlay entry as this store sends it: always with its user, name and picture. */
type FedParticipant = OverlayParticipant & { userId: string; userName: string; avatarUrl: string | null };

export interface OverlayCallStateInput {
  isInCall: boolean;
  participants: readonly unknown[];
  channelName: string;
  callType: string;
}

function stored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function overlayEnabled(): boolean {
  return stored(ENABLED_KEY) !== 'false';
}

/** The one way this store reaches the shell; nothing happens in a plain browser. */
async function emitToOverlay(action: () => Promise<unknown>): Promise<void> {
  if (!isDesktopShell) return;
  try {
    await action();
  } catch (error) {
    logger.debug('Overlay call failed:', error);
  }
}

/** Sends one overlay event while the overlay is enabled. */
export function emitOverlayEvent(event: string, payload: unknown): Promise<void> {
  if (!isDesktopShell || !overlayEnabled()) return Promise.resolve();
  return emitToOverlay(() => emit(event, payload));
}

export function showOverlayWindow(): Promise<void> {
  if (!overlayEnabled()) return Promise.resolve();
  const position = stored(POSITION_KEY) || DEFAULT_OVERLAY_POSITION;
  return emitToOverlay(() => invoke('show_overlay', { position }));
}

export function hideOverlayWindow(): Promise<void> {
  return emitToOverlay(() => invoke('hide_overlay'));
}

function userIdOf(entry: Raw): string {
  return nonEmptyText(entry.userId) ?? nonEmptyText(entry.id) ?? '';
}

/** One entry per user, the first of each kept. */
function dedupe(participants: readonly unknown[]): Raw[] {
  const seen = new Set<string>();
  const out: Raw[] = [];
  for (const entry of participants) {
    if (!isRecord(entry)) continue;
    const id = userIdOf(entry);
    if (id !== '' && seen.has(id)) continue;
    seen.add(id);
    out.push(entry);
  }
  return out;
}

function plain(entry: Raw): FedParticipant {
  const id = userIdOf(entry);
  return {
    ...entry,
    userId: id,
    userName: nonEmptyText(entry.userName) ?? nonEmptyText(entry.name) ?? id,
    avatarUrl: nonEmptyText(entry.avatarUrl) ?? null,
  };
}

async function enrich(entries: Raw[]): Promise<FedParticipant[]> {
  const ids = entries.map(userIdOf).filter((id) => id !== '');
  let users: Record<string, Raw> = {};
  try {
    users = ids.length > 0 ? ((await getUsersByIds(ids)) as unknown as Record<string, Raw>) : {};
  } catch (error) {
    logger.warn('Failed to enrich overlay participants:', error);
  }
  return entries.map((entry) => {
    const base = plain(entry);
    const user = users[base.userId];
    if (!user) return base;
    return {
      ...base,
      userName: nonEmptyText(user.name) ?? nonEmptyText(user.username) ?? base.userName,
      avatarUrl: nonEmptyText(user.avatarUrl) ?? base.avatarUrl,
    };
  });
}

/** Sends the call state to the overlay page while the overlay is enabled. */
export async function emitOverlayCallState(input: OverlayCallStateInput): Promise<void> {
  if (!isDesktopShell || !overlayEnabled()) return;
  const entries = dedupe(input.participants);
  let participants: FedParticipant[];
  try {
    participants = await enrich(entries);
  } catch {
    participants = entries.map(plain);
  }
  const payload: OverlayCallState = { ...input, participants };
  await emitOverlayEvent(OVERLAY_EVENTS.callState, payload);
}

export const EMPTY_OVERLAY_STATE: OverlayCallStateInput = Object.freeze({
  isInCall: false,
  participants: [],
  channelName: '',
  callType: '',
});
