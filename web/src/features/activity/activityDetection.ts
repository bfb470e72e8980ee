// Reports the game the shell sees running (or, failing that, the track playing) as the user's
// activity, and withdraws it when it ends. Only inside the shell, and only while the switch is on.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { invoke, isDesktopShell } from '../../lib/bridge';
import { isRecord, text } from '../../lib/guards';
import { createLogger } from '../../lib/logger';

const logger = createLogger('activityDetection');

export const GAME_DETECTION_KEY = 'vornel-game-detection';
export const ACTIVITY_POLL_MS = 30_000;
const ACTIVITY_URL = `${API_ENDPOINTS.BASE_URL}/api/users/activity`;

export interface UserActivity {
  name: string;
  type: 'playing' | 'listening';
  appId?: string;
  iconHash?: string | null;
}

let pollTimer: ReturnType<typeof setInterval> | null = null;
let current: UserActivity | null = null;
// Bumped by every stop, so a poll still waiting for the shell when polling stopped reports nothing.
let run = 0;

/** Two activities are the same exactly when their keys are equal. */
export function activityKey(activity: UserActivity | null): string {
  return activity ? `${activity.type}:${activity.name}` : '';
}

/** The report body, its keys in this order, every value text. */
export function reportBody(activity: UserActivity): Record<string, string> {
  return {
    name: activity.name,
    type: activity.type,
    appId: activity.appId ?? '',
    iconHash: activity.iconHash ?? '',
  };
}

function switchOn(): boolean {
  try {
    return localStorage.getItem(GAME_DETECTION_KEY) !== 'false';
  } catch {
    return true;
  }
}

async function findActivity(): Promise<UserActivity | null> {
  const games = await invoke<unknown>('get_running_games');
  const first: unknown = Array.isArray(games) ? games[0] : undefined;
  if (isRecord(first) && text(first.name)) {
    const icon = typeof first.icon === 'string' ? first.icon : null;
    return { name: text(first.name), type: 'playing', appId: text(first.id), iconHash: icon };
  }
  const playing = await invoke<unknown>('get_spotify_track');
  if (isRecord(playing) && text(playing.track)) return { name: text(playing.track), type: 'listening' };
  return null;
}

async function poll(): Promise<void> {
  if (!isDesktopShell || !switchOn()) return;
  const ours = run;
  try {
    const candidate = await findActivity();
    if (ours !== run || activityKey(candidate) === activityKey(current)) return;
    const previous = current;
    // Replaced before the request, so a failed report is not sent again for the same activity.
    current = candidate;
    if (candidate) {
      await apiFetch(ACTIVITY_URL, { method: 'POST', body: reportBody(candidate) });
      logger.info(`[Activity] ${previous ? 'Changed →' : 'Started'} ${candidate.type}: "${candidate.name}"`);
    } else {
      logger.info(`[Activity] Stopped: "${previous?.name ?? ''}"`);
      await apiFetch(ACTIVITY_URL, { method: 'DELETE' });
    }
  } catch (error) {
    logger.error('Poll error:', error);
  }
}

export function startActivityDetection(): void {
  if (pollTimer !== null || !isDesktopShell || !switchOn()) return;
  void poll();
  pollTimer = setInterval(() => void poll(), ACTIVITY_POLL_MS);
  logger.debug('Activity detection started (games + Spotify)');
}

export function stopActivityDetection(): void {
  if (pollTimer !== null) clearInterval(pollTimer);
  pollTimer = null;
  run += 1;
  if (current) {
    current = null;
    apiFetch(ACTIVITY_URL, { method: 'DELETE' }).catch(() => undefined);
  }
  logger.debug('Activity detection stopped');
}

export function setActivityDetectionEnabled(enabled: boolean): void {
  try {
    localStorage.setItem(GAME_DETECTION_KEY, enabled ? 'true' : 'false');
  } catch (error) {
    logger.warn('Could not store the game activity switch:', error);
  }
  if (enabled) startActivityDetection();
  else stopActivityDetection();
}
