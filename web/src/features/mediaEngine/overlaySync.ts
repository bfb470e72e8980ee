// The engine's side of the overlay feed: who is in the media room, every 5 s while connected and
// on each arrival and departure. Every emit goes through the call store's one gated emitter.
import { isRecord, nonEmptyText } from '../../lib/guards';
import { OVERLAY_EVENTS, type OverlayParticipant } from '../../lib/records/overlay';
import { getUsersByIds, signedInUserId } from '../auth';
import { callState, emitOverlayEvent } from '../calls';
import { Track } from 'livekit-client';
import type { EngineRemoteParticipant, EngineRoom } from './libraryRoom';
import type { EngineContext } from './state';

export const OVERLAY_SYNC_MS = 5000;

type Entry = OverlayParticipant & { identity: string; userName: string };

function remoteMicOn(participant: EngineRemoteParticipant): boolean {
  for (const publication of participant.audioTrackPublications.values()) {
    if (publication.source === Track.Source.Microphone && !publication.isMuted) return true;
  }
  return false;
}

function entries(room: EngineRoom): Entry[] {
  const local = room.localParticipant;
  const self: Entry = {
    identity: local.identity,
    userName: local.name || local.identity,
    isMuted: !local.isMicrophoneEnabled,
    isDeafened: false,
    isCameraOn: local.isCameraEnabled,
    isScreenSharing: local.isScreenShareEnabled,
  };
  const others = [...room.remoteParticipants.values()].map((participant) => ({
    identity: participant.identity,
    userName: participant.name || participant.identity,
    isMuted: !remoteMicOn(participant),
    isDeafened: false,
    isCameraOn: false,
    isScreenSharing: false,
  }));
  return [self, ...others];
}

/** Display name to user id, from the call's participants and the signed-in user. */
function userIdsByName(room: EngineRoom): Map<string, string> {
  const map = new Map<string, string>();
  for (const entry of callState.device.participants as unknown[]) {
    if (!isRecord(entry)) continue;
    const name = nonEmptyText(entry.userName) ?? nonEmptyText(entry.username);
    const id = nonEmptyText(entry.userId) ?? nonEmptyText(entry.id);
    if (name && id) map.set(name, id);
  }
  const self = signedInUserId();
  const local = room.localParticipant;
  if (self) map.set(local.name || local.identity, self);
  return map;
}

async function withUsers(room: EngineRoom, list: Entry[]): Promise<Entry[]> {
  const byName = userIdsByName(room);
  const matched = list.map((entry) => ({ ...entry, userId: byName.get(entry.userName) ?? byName.get(entry.identity) }));
  const ids = matched.flatMap((entry) => (entry.userId ? [entry.userId] : []));
  const users = ids.length > 0 ? await getUsersByIds(ids) : {};
  return matched.map((entry) => {
    if (!entry.userId) {
      const { userId: _none, ...rest } = entry;
      return rest;
    }
    const user = (users as Record<string, { avatarUrl?: string | null } | undefined>)[entry.userId];
    return { ...entry, avatarUrl: user?.avatarUrl ?? null };
  });
}

export async function emitOverlayParticipants(ctx: EngineContext, room: EngineRoom): Promise<void> {
  const list = entries(room);
  let participants: Entry[] = list;
  try {
    participants = await withUsers(room, list);
  } catch (error) {
    ctx.logger.debug('Overlay', 'Overlay user lookup failed', { error });
  }
  await emitOverlayEvent(OVERLAY_EVENTS.callState, {
    isInCall: true,
    participants,
    channelName: room.name || 'Voice Call',
    callType: 'voice',
  });
}

export class OverlaySync {
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly ctx: EngineContext) {}

  start(room: EngineRoom): void {
    this.stop();
    this.timer = this.ctx.resources.interval(() => {
      if (room.state === 'connected') void emitOverlayParticipants(this.ctx, room);
    }, OVERLAY_SYNC_MS);
  }

  stop(): void {
    this.ctx.resources.clearInterval(this.timer);
    this.timer = null;
  }
}
