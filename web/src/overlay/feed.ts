// What the overlay shows of the feed: a participant's key, name, initials, speaking state and
// flags. Payloads come from other windows and may lack any field, so every read falls back.
import type {
  OverlayMediaState,
  OverlayParticipant,
  OverlaySpeakerState,
} from '../lib/records/overlay';

export type MediaFlag = 'isMuted' | 'isCameraOn' | 'isScreenSharing';
export type MediaFlags = Partial<Record<MediaFlag, boolean>>;
export type MediaStates = Record<string, MediaFlags>;

const MEDIA_FLAGS: readonly MediaFlag[] = ['isMuted', 'isCameraOn', 'isScreenSharing'];

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export function participantKey(p: OverlayParticipant): string | undefined {
  return text(p.identity) ?? text(p.userId) ?? text(p.id);
}

export function participantName(p: OverlayParticipant): string {
  return (
    text(p.userName) ?? text(p.name) ?? text(p.username) ?? participantKey(p) ?? 'Unknown'
  );
}

/** The first letter of each word, upper-case, at most two; "?" for an empty name. */
export function initials(name: string): string {
  const letters = name
    .split(/\s+/)
    .filter((word) => word !== '')
    .map((word) => [...word][0]!.toUpperCase())
    .slice(0, 2)
    .join('');
  return letters === '' ? '?' : letters;
}

export function isSpeaking(
  key: string | undefined,
  name: string,
  speakers: OverlaySpeakerState,
): boolean {
  const among = (list: unknown, value: string | undefined) =>
    value !== undefined && Array.isArray(list) && list.includes(value);
  return (
    among(speakers.activeSpeakers, key) ||
    among(speakers.activeSpeakers, name) ||
    among(speakers.activeSpeakerNames, name) ||
    among(speakers.activeSpeakerNames, key)
  );
}

/** A later flag never clears an earlier one of another kind. */
export function mergeMediaState(states: MediaStates, update: OverlayMediaState): MediaStates {
  const identity = text((update as { identity?: unknown }).identity);
  if (identity === undefined) return states;
  const merged: MediaFlags = { ...states[identity] };
  for (const flag of MEDIA_FLAGS) {
    const value = (update as Partial<Record<MediaFlag, unknown>>)[flag];
    if (typeof value === 'boolean') merged[flag] = value;
  }
  return { ...states, [identity]: merged };
}

export interface ParticipantView {
  key: string | undefined;
  name: string;
  avatarUrl: string | null;
  speaking: boolean;
  isMuted: boolean;
  isDeafened: boolean;
  isCameraOn: boolean;
  isScreenSharing: boolean;
}

/** The media state of the participant's key wins while it holds the flag. */
export function participantView(
  p: OverlayParticipant,
  speakers: OverlaySpeakerState,
  media: MediaStates,
): ParticipantView {
  const key = participantKey(p);
  const name = participantName(p);
  const own = key === undefined ? undefined : media[key];
  const flag = (name: MediaFlag | 'isDeafened'): boolean => {
    const fromMedia = name === 'isDeafened' ? undefined : own?.[name];
    if (typeof fromMedia === 'boolean') return fromMedia;
    return p[name] === true;
  };
  return {
    key,
    name,
    avatarUrl: text(p.avatarUrl) ?? null,
    speaking: isSpeaking(key, name, speakers),
    isMuted: flag('isMuted'),
    isDeafened: flag('isDeafened'),
    isCameraOn: flag('isCameraOn'),
    isScreenSharing: flag('isScreenSharing'),
  };
}
