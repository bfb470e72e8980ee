// What the channel view keeps in the browser across reloads: the time of the user's last send per
// channel (slow mode) and the channels whose age or terms gate the user accepted. The gate is a
// local courtesy, not an access control: the server decides who reads a channel.
import { isRecord } from '../../lib/guards';

export const SLOWMODE_KEY = 'slowmode-storage';
export const ACCEPTED_CHANNELS_KEY = 'brenic:accepted_channels';

function readJson(key: string): unknown {
  try {
    return JSON.parse(localStorage.getItem(key) ?? 'null');
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or blocked storage only loses the memory of this browser.
  }
}

/** Channel id to ms of the last own send; the wrapped form or a bare map is read. */
export function readLastSends(): Record<string, number> {
  const stored = readJson(SLOWMODE_KEY);
  const map = isRecord(stored) && isRecord(stored.state) ? stored.state.lastSendTimestamps : stored;
  if (!isRecord(map)) return {};
  return Object.fromEntries(
    Object.entries(map).filter((entry): entry is [string, number] => typeof entry[1] === 'number' && Number.isFinite(entry[1])),
  );
}

export function writeLastSend(channelId: string, at: number): void {
  const lastSendTimestamps = { ...readLastSends(), [channelId]: at };
  writeJson(SLOWMODE_KEY, { state: { lastSendTimestamps }, version: 0 });
}

export function readAcceptedChannels(): Record<string, true> {
  const stored = readJson(ACCEPTED_CHANNELS_KEY);
  if (!isRecord(stored)) return {};
  return Object.fromEntries(Object.entries(stored).filter((entry): entry is [string, true] => entry[1] === true));
}

export function acceptChannel(channelId: string): void {
  writeJson(ACCEPTED_CHANNELS_KEY, { ...readAcceptedChannels(), [channelId]: true });
}
