// What the running web view supports, asked in one place: call entry points and the root view read
// it here instead of probing the browser themselves. The media library is loaded only when a call
// needs the answer, so the start page does not carry it.
import { isDesktopShell } from './bridge';

export interface Capabilities {
  /** Peer connections the media library can use. */
  webRtc: boolean;
  /** Choosing the audio output device on media elements. */
  setSinkId: boolean;
  battery: boolean;
  networkInformation: boolean;
  /** The non-standard heap figures of `performance.memory`. */
  memory: boolean;
  permissions: boolean;
  serviceWorker: boolean;
  notifications: boolean;
  desktopShell: boolean;
}

export type PermissionAnswer = PermissionState | 'unknown';

function has(owner: object | undefined, key: string): boolean {
  return owner !== undefined && key in owner;
}

/** Everything but WebRTC, which needs the media library: answered at once. */
export function browserCapabilities(): Omit<Capabilities, 'webRtc'> {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  const audio = typeof HTMLMediaElement === 'undefined' ? undefined : HTMLMediaElement.prototype;
  return {
    setSinkId: has(audio, 'setSinkId'),
    battery: has(nav, 'getBattery'),
    networkInformation: has(nav, 'connection'),
    memory: typeof performance !== 'undefined' && has(performance, 'memory'),
    permissions: has(nav, 'permissions'),
    serviceWorker: has(nav, 'serviceWorker'),
    notifications: typeof Notification !== 'undefined',
    desktopShell: isDesktopShell,
  };
}

let webRtcAnswer: Promise<boolean> | null = null;

/** Whether the media library can run calls in this web view; asked once per page. */
export function webRtcSupported(): Promise<boolean> {
  webRtcAnswer ??= import('livekit-client').then(
    (library) => library.isBrowserSupported(),
    () => false,
  );
  return webRtcAnswer;
}

export async function capabilities(): Promise<Capabilities> {
  return { ...browserCapabilities(), webRtc: await webRtcSupported() };
}

/** The microphone permission as the Permissions API tells it; "unknown" when it cannot. */
export async function microphonePermission(): Promise<PermissionAnswer> {
  if (!browserCapabilities().permissions) return 'unknown';
  try {
    const status = await navigator.permissions.query({ name: 'microphone' as PermissionName });
    return status.state;
  } catch {
    return 'unknown';
  }
}
