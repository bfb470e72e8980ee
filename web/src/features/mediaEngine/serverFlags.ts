// A moderator's mute and deafen of the signed-in user, as the call signalling announces them to
// the call. They apply to the voice media state and the local tracks at once, so no later toggle
// of the user's (button or shortcut) can undo them.
import { isRecord } from '../../lib/guards';
import { socketService as callSignalling } from '../../realtime/callSignalling';
import { signedInUserId } from '../auth';
import type { AudioManager } from './audio';
import type { MediaTrackManager } from './mediaTracks';
import { applyServerDeafen, applyServerMute, isEffectivelyDeafened } from './voiceMediaState';

function ownFlag(payload: unknown, key: 'serverMute' | 'serverDeaf'): boolean | null {
  if (!isRecord(payload) || payload.userId !== signedInUserId()) return null;
  const value = payload[key];
  return typeof value === 'boolean' ? value : null;
}

/** Listens while a room exists; answers the stop. */
export function followServerFlags(media: MediaTrackManager, audio: AudioManager): () => void {
  const offMute = callSignalling.onLasting('participantServerMuted', (payload) => {
    const on = ownFlag(payload, 'serverMute');
    if (on === null) return;
    applyServerMute(on);
    void media.applyEffectiveMute();
  });
  const offDeaf = callSignalling.onLasting('participantServerDeafened', (payload) => {
    const on = ownFlag(payload, 'serverDeaf');
    if (on === null) return;
    applyServerDeafen(on);
    audio.applyDeafenToRoom(isEffectivelyDeafened());
    void media.applyEffectiveMute();
  });
  return () => {
    offMute();
    offDeaf();
  };
}
