// Inbound payloads name a user's avatar in three ways; processors read only `avatarUrl`.
import { isRecord, type Raw } from '../lib/guards';

const AVATAR_EVENTS = new Set([
  'USER_UPDATE',
  'VOICE_STATE_UPDATE',
  'TYPING_START',
  'TYPING_STOP',
  'MESSAGE_CREATE',
  'MESSAGE_UPDATE',
]);

// Most payloads already name `avatarUrl` or no avatar at all: those pass without a copy.
function withAvatarUrl(record: Raw): Raw {
  if (record.avatarUrl) return record;
  const chosen = record.userAvatar || record.userAvatarUrl;
  if (!chosen) return record;
  const { userAvatar: _userAvatar, userAvatarUrl: _userAvatarUrl, ...rest } = record;
  return { ...rest, avatarUrl: chosen };
}

function mapValues(value: unknown, fn: (inner: unknown) => unknown): unknown {
  if (!isRecord(value)) return value;
  return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, fn(inner)]));
}

/** The payload as processors see it. */
export function normalisePayload(event: string, payload: unknown): unknown {
  if (!isRecord(payload)) return payload;
  if (AVATAR_EVENTS.has(event)) return withAvatarUrl(payload);
  if (event !== 'VOICE_STATE_SYNC') return payload;
  const top = withAvatarUrl(payload);
  if (!('states' in top)) return top;
  return {
    ...top,
    states: mapValues(top.states, (group) =>
      mapValues(group, (state) => (isRecord(state) ? withAvatarUrl(state) : state)),
    ),
  };
}
