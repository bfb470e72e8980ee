// Payloads of the overlay feed: the main window's call state and media room send them, the overlay
// page shows them. Every event is broadcast to all pages.

/** Event names of the overlay feed. */
export const OVERLAY_EVENTS = {
  callState: 'overlay://call-state',
  speakerState: 'overlay://state-update',
  mediaState: 'overlay://media-state',
  setPosition: 'overlay://set-position',
} as const;

/** The corner the overlay sits in. The shell places any other text bottom-right. */
export type OverlayPosition = 'top-left' | 'top-right' | 'bottom-left' | 'bottom-right';

export const DEFAULT_OVERLAY_POSITION: OverlayPosition = 'top-right';

/** localStorage of the main window: the user's overlay choices, read at every call join. */
export const OVERLAY_STORAGE_KEYS = {
  /** The overlay is on unless this is "false". */
  enabled: 'vornel-overlay-enabled',
  /** An `OverlayPosition`. */
  position: 'vornel-overlay-position',
} as const;

/**
 * One person in the call. Entries from the call store may carry the call record's participant
 * fields as well and may lack the flags; the page falls back for every missing field.
 */
export interface OverlayParticipant {
  /** The participant's identity in the media room (media room entries only). */
  identity?: string;
  userId?: string;
  userName?: string;
  avatarUrl?: string | null;
  isMuted?: boolean;
  isDeafened?: boolean;
  isCameraOn?: boolean;
  isScreenSharing?: boolean;
  [field: string]: unknown;
}

/** "overlay://call-state": replaces the page's whole call state. */
export interface OverlayCallState {
  isInCall: boolean;
  participants: OverlayParticipant[];
  /** The channel's or peer's name, else "Voice Call"; empty when not in a call. */
  channelName: string;
  /** The call's type, else "voice"; empty when not in a call. */
  callType: string;
}

/** "overlay://state-update": the active speakers, loudest first. */
export interface OverlaySpeakerState {
  activeSpeakers: string[];
  activeSpeakerNames: string[];
  dominantSpeaker: string | null;
}

/**
 * "overlay://media-state": one flag of the user's own tracks; the page merges them per identity
 * so a later flag never clears an earlier one of another kind.
 */
export type OverlayMediaState =
  | { identity: string; isMuted: boolean }
  | { identity: string; isCameraOn: boolean }
  | { identity: string; isScreenSharing: boolean };
