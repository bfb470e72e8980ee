// What the call store probe page offers on window.callsProbe. Imports nothing of the app, so the
// browser suites and the shell suite can import it.
export interface CallsProbeCall {
  status: string;
  callType: string;
  participants: string[];
  ringing: string[];
}

export interface CallsProbeState {
  signedIn: boolean;
  userId: string | null;
  currentCallId: string | null;
  isInCall: boolean;
  isJoining: boolean;
  deviceError: string | null;
  /** User ids of the current call's participants, in the device's order. */
  participants: string[];
  phase: string;
  phaseError: string | null;
  reconnectFailed: boolean;
  incoming: string[];
  calls: Record<string, CallsProbeCall>;
  hasMediaToken: boolean;
  mediaUrl: string;
  signallingConnected: boolean;
  reconnectAttempts: number;
  /** Failed handshakes of the signalling connection opened by connectSignalling. */
  signallingConnectErrors: number;
  /** Every toast text shown so far. */
  toasts: string[];
  /** Every "vornel:voice-error" detail so far. */
  voiceErrors: { code: string; message: string }[];
  /** "callEnded <reason>", "callCancelled <reason>", "markChannelAsLeft <channelId>" as they came. */
  windowEvents: string[];
  /** Connects and disconnects of the fake media rooms. */
  roomConnects: number;
  roomDisconnects: number;
  /** Calls of each listener added with viewOn, by event name. */
  viewCalls: Record<string, number>;
  media: CallsProbeMedia;
  /** The current call's participants with their voice flags, by user id. */
  participantFlags: Record<string, { selfMute?: boolean; selfDeaf?: boolean; selfVideo?: boolean; serverMute?: boolean }>;
}

/** The media room engine as the page sees it. */
export interface CallsProbeMedia {
  connectionState: string;
  roomName: string | null;
  isMuted: boolean;
  isCameraEnabled: boolean;
  selfMute: boolean;
  selfDeaf: boolean;
  selfVideo: boolean;
  serverMuted: boolean;
  /** The local microphone track is published and not muted. */
  microphoneLive: boolean;
  /** The ICE state of the test room's loopback publisher ("none" without one). */
  publisherIce: string;
  /** The muted-speech detector's own capture is open. */
  detectorListening: boolean;
  /** What the platform server verified of the fake room's last join. */
  verified: { identity: string; room: string; canPublishSources: string[] } | null;
  /** Endpoint and token the last fake room connected with. */
  lastConnect: { url: string; token: string } | null;
  /** Every engine log line's text so far. */
  log: string[];
}

export type ProbeOutcome<T> = { ok: true; value: T } | { ok: false; message: string; code?: string };

export interface CallsProbe {
  ready: Promise<void>;
  login(email: string, password: string): Promise<unknown>;
  state(): CallsProbeState;
  createCall(
    callType: string,
    context: Record<string, unknown>,
    overrides?: Record<string, unknown>,
  ): Promise<{ id: string; needsJoin: boolean } | null>;
  joinCall(callId: string, context?: Record<string, unknown>): Promise<boolean>;
  /** createCall("server_channel") then joinCall, as the channel view does. */
  joinChannel(serverId: string, channelId: string, channelName?: string): Promise<boolean>;
  leaveCall(): Promise<void>;
  cancelCall(callId?: string): Promise<void>;
  ignoreCall(callId: string): void;
  restore(): Promise<void>;
  /** The call signalling alone: connect, then one "voiceConnect". */
  connectSignalling(): Promise<ProbeOutcome<null>>;
  voiceConnect(callId: string, serverId?: string | null, channelId?: string | null): Promise<ProbeOutcome<{ callId: string; endpoint?: string; connectionId?: string | null }>>;
  /** Adds a view's listener that counts its calls (read in state().viewCalls). */
  viewOn(event: string): void;
  /** What the in-call view's leave does: the view listeners go, the connection closes. */
  viewCleanup(): void;
  /** The next fake media room fails to connect with this message. */
  failNextRoom(message: string): void;
  /** The engine's toggles, as the in-call buttons and the mute shortcut call them. */
  toggleMicrophone(): Promise<boolean>;
  toggleDeafen(): Promise<boolean>;
  toggleCamera(): Promise<void>;
  /** A moderator's "serverMuteUser" on the gateway. */
  serverMute(targetUserId: string, serverId: string, channelId: string): void;
  sendNetworkMetrics(): Promise<void>;
  /**
   * A call of `participants` in a fake room that connects without a platform server, whose active
   * speakers change every `periodMs` (never when 0); answers once connected.
   */
  startBenchCall(participants: number, periodMs: number): Promise<void>;
  stopBenchCall(): Promise<void>;
}

declare global {
  interface Window {
    callsProbe?: CallsProbe;
  }
}
