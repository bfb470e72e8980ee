// The persisted part of the settings, local storage "livekit-settings": read and repaired once at
// start, written 100 ms after the last change. Storage failures are ignored: the settings then live
// for this page only.
import { subscribe } from 'valtio';
import { clock, type TimerHandle } from '../../lib/clock';
import { DEFAULT_AUDIO_SETTINGS, defaultSettings, type SettingsState } from './defaults';

export const SETTINGS_STORAGE_KEY = 'livekit-settings';
export const SETTINGS_VERSION = 2;
export const WRITE_DELAY_MS = 100;

const DEVICE_KEYS = ['selectedAudioInput', 'selectedAudioOutput', 'selectedVideoInput'] as const;

const GROUP_KEYS = [
  'audioSettings',
  'videoSettings',
  'qualitySettings',
  'uiPreferences',
  'mobileSettings',
  'soundSettings',
  'audioProcessingSettings',
  'pushToTalk',
] as const;

type PersistedKey = (typeof DEVICE_KEYS)[number] | (typeof GROUP_KEYS)[number];
export type PersistedSettings = Pick<SettingsState, PersistedKey>;

type Loose = Record<string, unknown>;

function isRecord(value: unknown): value is Loose {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readRecord(): Loose | null {
  let text: string | null;
  try {
    text = localStorage.getItem(SETTINGS_STORAGE_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!isRecord(parsed)) return null;
    // An older form kept the settings at the top level, without the state member.
    return isRecord(parsed.state) ? parsed.state : parsed;
  } catch {
    return null;
  }
}

// Volumes that are not numbers would silence every media element, so the whole audio group gets
// its volumes and processing flags back.
function repairAudio(stored: unknown): unknown {
  const audio = isRecord(stored) ? stored : null;
  const sound = (value: unknown) => typeof value === 'number' && Number.isFinite(value);
  if (audio && sound(audio.speakerVolume) && sound(audio.microphoneVolume)) return audio;
  return {
    ...audio,
    speakerVolume: DEFAULT_AUDIO_SETTINGS.speakerVolume,
    microphoneVolume: DEFAULT_AUDIO_SETTINGS.microphoneVolume,
    echoCancellation: true,
    noiseSuppression: true,
    autoGainControl: true,
  };
}

/** The defaults with the stored record's eleven keys laid over them; a damaged record counts as absent. */
export function loadSettings(): SettingsState {
  const settings = defaultSettings();
  const stored = readRecord();
  if (!stored) return settings;
  for (const key of DEVICE_KEYS) {
    const value = stored[key];
    if (typeof value === 'string' || value === null) settings[key] = value;
  }
  const groups: Loose = { ...stored, audioSettings: repairAudio(stored.audioSettings) };
  for (const key of GROUP_KEYS) {
    const value = groups[key];
    if (isRecord(value)) Object.assign(settings[key], value);
  }
  return settings;
}

export function persistedPart(state: SettingsState): PersistedSettings {
  const part = {} as Loose;
  for (const key of [...DEVICE_KEYS, ...GROUP_KEYS]) part[key] = state[key];
  return part as unknown as PersistedSettings;
}

function write(state: SettingsState): void {
  try {
    const record = { state: persistedPart(state), version: SETTINGS_VERSION };
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(record));
  } catch {
    // A full or blocked storage keeps the settings for this page only.
  }
}

/** Writes the record 100 ms after the last change of the store; answers the stop function. */
export function persistSettings(state: SettingsState): () => void {
  let pending: TimerHandle | undefined;
  const unsubscribe = subscribe(state, () => {
    clock.clearTimeout(pending);
    pending = clock.setTimeout(() => {
      pending = undefined;
      write(state);
    }, WRITE_DELAY_MS);
  });
  return () => {
    clock.clearTimeout(pending);
    unsubscribe();
  };
}
