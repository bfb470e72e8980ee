// The user's own voice flags, composed from their choice, a moderator's mute and the channel's
// permissions. Only the three "has the user chosen" flags outlive the page.
import { proxy, subscribe } from 'valtio';
import { clock, type TimerHandle } from '../../lib/clock';

const STORAGE_KEY = 'vornel-voice-media-state';
const WRITE_DELAY_MS = 300;

export interface VoiceMediaState {
  selfMute: boolean;
  selfDeaf: boolean;
  selfVideo: boolean;
  selfStream: boolean;
  serverMuted: boolean;
  serverDeafened: boolean;
  permissionMuted: boolean;
  permissionCameraBlocked: boolean;
  permissionScreenShareBlocked: boolean;
  permissionForcePTT: boolean;
  micPermissionGranted: boolean | null;
  shouldUnmuteOnUndeafen: boolean;
  hasUserSetMute: boolean;
  hasUserSetDeaf: boolean;
}

type Persisted = Pick<VoiceMediaState, 'shouldUnmuteOnUndeafen' | 'hasUserSetMute' | 'hasUserSetDeaf'>;
const PERSISTED: readonly (keyof Persisted)[] = ['shouldUnmuteOnUndeafen', 'hasUserSetMute', 'hasUserSetDeaf'];

function stored(): Partial<Persisted> {
  try {
    const raw: unknown = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
    if (typeof raw !== 'object' || raw === null) return {};
    const record = raw as Record<string, unknown>;
    return Object.fromEntries(PERSISTED.filter((key) => typeof record[key] === 'boolean').map((key) => [key, record[key]]));
  } catch {
    return {};
  }
}

function initial(persisted: Partial<Persisted> = {}): VoiceMediaState {
  return {
    selfMute: false,
    selfDeaf: false,
    selfVideo: false,
    selfStream: false,
    serverMuted: false,
    serverDeafened: false,
    permissionMuted: false,
    permissionCameraBlocked: false,
    permissionScreenShareBlocked: false,
    permissionForcePTT: false,
    micPermissionGranted: null,
    shouldUnmuteOnUndeafen: false,
    hasUserSetMute: false,
    hasUserSetDeaf: false,
    ...persisted,
  };
}

export const voiceMediaState = proxy<VoiceMediaState>(initial(stored()));

let writeTimer: TimerHandle | undefined;
let lastWritten = '';

function write(): void {
  writeTimer = undefined;
  const record = JSON.stringify(Object.fromEntries(PERSISTED.map((key) => [key, voiceMediaState[key]])));
  if (record === lastWritten) return;
  try {
    localStorage.setItem(STORAGE_KEY, record);
    lastWritten = record;
  } catch {
    // storage full or blocked: the flags live for this page
  }
}

let unsubscribe: (() => void) | null = null;

/** Starts writing the persisted flags 300 ms after the last change; answers the stop. */
export function persistVoiceMediaState(): () => void {
  unsubscribe?.();
  const stop = subscribe(voiceMediaState, () => {
    clock.clearTimeout(writeTimer);
    writeTimer = clock.setTimeout(write, WRITE_DELAY_MS);
  });
  unsubscribe = () => {
    stop();
    clock.clearTimeout(writeTimer);
    writeTimer = undefined;
    unsubscribe = null;
  };
  return unsubscribe;
}

export function isEffectivelyMuted(): boolean {
  const s = voiceMediaState;
  return s.selfMute || s.serverMuted || s.permissionMuted;
}

export function isEffectivelyDeafened(): boolean {
  return voiceMediaState.selfDeaf || voiceMediaState.serverDeafened;
}

export function toggleSelfMute(): void {
  voiceMediaState.selfMute = !voiceMediaState.selfMute;
  voiceMediaState.hasUserSetMute = true;
}

export function toggleSelfDeaf(): void {
  const s = voiceMediaState;
  if (!s.selfDeaf) {
    s.shouldUnmuteOnUndeafen = !(s.selfMute || s.permissionMuted);
    s.selfDeaf = true;
    s.selfMute = true;
  } else {
    s.selfDeaf = false;
    if (s.shouldUnmuteOnUndeafen && !s.permissionMuted) s.selfMute = false;
    s.shouldUnmuteOnUndeafen = false;
  }
  s.hasUserSetDeaf = true;
}

export function setSelfVideo(on: boolean): void {
  voiceMediaState.selfVideo = on;
}

export function setSelfStream(on: boolean): void {
  voiceMediaState.selfStream = on;
}

export function applyServerMute(on: boolean): void {
  voiceMediaState.serverMuted = on;
}

export function applyServerDeafen(on: boolean): void {
  voiceMediaState.serverDeafened = on;
}

export function applyPermissionMute(on: boolean): void {
  const s = voiceMediaState;
  s.permissionMuted = on;
  s.micPermissionGranted = !on;
  if (on) s.selfMute = true;
  else if (!s.hasUserSetMute && !s.serverMuted) s.selfMute = false;
}

/** Every field back to its first value, the persisted ones included. */
export function resetMediaState(): void {
  Object.assign(voiceMediaState, initial());
  try {
    localStorage.removeItem(STORAGE_KEY);
  } catch {
    // nothing stored to forget
  }
  lastWritten = '';
}

export function voiceFlags() {
  const { selfMute, selfDeaf, selfVideo, selfStream } = voiceMediaState;
  return { selfMute, selfDeaf, selfVideo, selfStream };
}
