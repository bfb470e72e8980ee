// The calls that are going on: direct-message calls and the calls of server voice channels (whose
// call id is the channel id). They live in memory only: a call is a live session of connected
// clients and a media room, and a restart of the server ends both, so a stored call would only
// come back as a ghost that nobody is in.
import type { JsonObject } from '../routes';
import type { MediaJoin, VerifiedJoin } from './media';

export type CallType = 'dm' | 'server_channel';
export type CallStatus = 'ringing' | 'active';

export interface VoiceFlags {
  selfMute: boolean;
  selfDeaf: boolean;
  selfVideo: boolean;
  selfStream: boolean;
}

export interface Participant extends VoiceFlags {
  userId: string;
  name: string;
  username: string;
  avatarUrl: string;
  joinedAt: string;
  serverMute: boolean;
  serverDeaf: boolean;
  /** The client confirmed its media connection. */
  connected: boolean;
}

export interface CallConfig {
  isVideo: boolean;
  maxParticipants: number;
  recordingEnabled: boolean;
}

export interface CallRecord {
  id: string;
  callType: CallType;
  status: CallStatus;
  initiatorId: string;
  initiatorName: string;
  dmRecipientId: string | null;
  serverId: string | null;
  channelId: string | null;
  createdAt: string;
  ringing: string[];
  participants: Map<string, Participant>;
  context: JsonObject;
  config: CallConfig;
}

export const MAX_PARTICIPANTS = 50;

/** Scripted faults of the call signalling, per user. */
export interface SignallingFaults {
  /** Users whose "voiceConnect" gets no answer at all. */
  withheld: Set<string>;
  /** Users whose next "voiceConnect"s are answered by these "voiceError"s, in order. */
  voiceErrors: Map<string, { code: string; message: string }[]>;
}

export const NO_FLAGS: VoiceFlags = {
  selfMute: false,
  selfDeaf: false,
  selfVideo: false,
  selfStream: false,
};

export class CallRegistry {
  readonly calls = new Map<string, CallRecord>();
  /** User id to the one call the user has a voice connection to, whichever connection made it. */
  readonly voice = new Map<string, string>();
  readonly faults: SignallingFaults = { withheld: new Set(), voiceErrors: new Map() };
  /** Sends to a call's call-signalling connections, and empties its room; bound at start. */
  signal: (callId: string, event: string, payload: Record<string, unknown>) => void = () => {};
  closeRoom: (callId: string) => void = () => {};
  /** The media server's check of a join (calls/media.ts verifyJoin); bound at start. */
  verifyMediaJoin: (join: MediaJoin) => VerifiedJoin | string = () => 'No media server';

  /** The direct-message call between the two users, whoever started it. */
  dmBetween(a: string, b: string): CallRecord | undefined {
    for (const call of this.calls.values()) {
      if (call.callType !== 'dm') continue;
      const pair = [call.initiatorId, call.dmRecipientId];
      if (pair.includes(a) && pair.includes(b)) return call;
    }
    return undefined;
  }

  remove(call: CallRecord): void {
    this.calls.delete(call.id);
    for (const [userId, callId] of this.voice) if (callId === call.id) this.voice.delete(userId);
  }
}

/** The users a direct-message call concerns. */
export function dmUsers(call: CallRecord): string[] {
  return [call.initiatorId, ...(call.dmRecipientId === null ? [] : [call.dmRecipientId])];
}

export function participantList(call: CallRecord): Participant[] {
  return [...call.participants.values()];
}

/** The call as the REST API and the realtime events deliver it. */
export function publicCall(call: CallRecord) {
  const { participants: _p, ...fields } = call;
  return { ...fields, callId: call.id, participants: participantList(call) };
}

/** Where a call is heard of: its room of call-signalling connections. */
export const roomOf = (callId: string) => `call:${callId}`;
