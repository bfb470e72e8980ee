// Device enumeration and the selection's fallback to the system default.
import { createLogger } from '../../lib/logger';
import type { MediaDevice, PermissionWord } from './defaults';
import { settingsState } from './state';

const logger = createLogger('MediaDevices');

type Kind = 'audioinput' | 'audiooutput' | 'videoinput';

const LISTS = {
  audioinput: 'audioInputDevices',
  audiooutput: 'audioOutputDevices',
  videoinput: 'videoInputDevices',
} as const;

const SELECTIONS = {
  audioinput: 'selectedAudioInput',
  audiooutput: 'selectedAudioOutput',
  videoinput: 'selectedVideoInput',
} as const;

function errorName(error: unknown): string {
  return error instanceof Error || error instanceof DOMException ? error.name : '';
}

/** "denied" for the user's refusal, "prompt" for anything else. */
export function refusalWord(error: unknown): PermissionWord {
  return errorName(error) === 'NotAllowedError' ? 'denied' : 'prompt';
}

function recordRefusal(error: unknown): void {
  const word = refusalWord(error);
  settingsState.devicePermissions.microphone = word;
  settingsState.devicePermissions.camera = word;
}

const MISSING_DEVICE = new Set(['NotFoundError', 'OverconstrainedError']);

// A machine without a camera fails a joint request, so the microphone is then asked for alone.
async function askForLabels(listed: readonly MediaDeviceInfo[]): Promise<void> {
  const video = listed.some((device) => device.kind === 'videoinput');
  const open = (withVideo: boolean) => navigator.mediaDevices.getUserMedia({ audio: true, video: withVideo });
  let stream: MediaStream;
  let cameraAsked = video;
  try {
    stream = await open(video);
  } catch (error) {
    if (!video || !MISSING_DEVICE.has(errorName(error))) throw error;
    stream = await open(false);
    cameraAsked = false;
  }
  for (const track of stream.getTracks()) track.stop();
  const permissions = settingsState.devicePermissions;
  permissions.microphone = 'granted';
  permissions.speaker = 'granted';
  if (cameraAsked) permissions.camera = 'granted';
}

function toDevice(info: MediaDeviceInfo): MediaDevice {
  return { deviceId: info.deviceId, label: info.label, kind: info.kind };
}

/** The selection that stays: the current one while listed, else "default" if listed, else the first. */
export function fallbackSelection(current: string | null, devices: readonly MediaDevice[]): string | null {
  const [first] = devices;
  if (!first) return current;
  if (current !== null && devices.some((device) => device.deviceId === current)) return current;
  return devices.some((device) => device.deviceId === 'default') ? 'default' : first.deviceId;
}

function applyList(listed: readonly MediaDeviceInfo[]): void {
  for (const kind of Object.keys(LISTS) as Kind[]) {
    const devices = listed.filter((device) => device.kind === kind).map(toDevice);
    settingsState[LISTS[kind]] = devices;
    settingsState[SELECTIONS[kind]] = fallbackSelection(settingsState[SELECTIONS[kind]], devices);
  }
}

/** Reads the device list into the store; throws the browser's error after recording the permissions. */
export async function enumerateDevices(askPermission = true): Promise<void> {
  settingsState.isEnumeratingDevices = true;
  try {
    let listed = await navigator.mediaDevices.enumerateDevices();
    if (askPermission && !listed.some((device) => device.label)) {
      try {
        await askForLabels(listed);
        listed = await navigator.mediaDevices.enumerateDevices();
      } catch (error) {
        logger.warn('Media permission not granted:', errorName(error) || error);
        recordRefusal(error);
      }
    }
    applyList(listed);
  } catch (error) {
    recordRefusal(error);
    throw error;
  } finally {
    settingsState.isEnumeratingDevices = false;
  }
}

/** Enumerates again (without asking) on every device change; answers the stop function. */
export function watchDevices(): () => void {
  const devices = navigator.mediaDevices;
  if (!devices?.addEventListener) return () => undefined;
  const onChange = () => {
    enumerateDevices(false).catch((error: unknown) => logger.warn('Device enumeration failed:', error));
  };
  devices.addEventListener('devicechange', onChange);
  return () => devices.removeEventListener('devicechange', onChange);
}
