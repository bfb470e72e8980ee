// What the frame needs of features above it or not built yet; compose() fills it.
import { definePort } from '../../lib/port';
import type { Result } from '../../lib/result';

export interface DmConversationRow {
  peerId: string;
  name: string;
  username: string;
  avatarUrl: string;
  isOnline: boolean;
  lastMessageAt: string | null;
  lastMessageContent: string;
  lastMessageAuthorId: string | null;
}

export interface PresenceView {
  isOnline?: boolean;
  statusType?: string;
}

/** The social stores as the frame reads them. */
export interface SocialView {
  conversations: readonly DmConversationRow[];
  conversationsLoading: boolean;
  friendsLoaded: boolean;
  pendingRequests: number;
  presence: Readonly<Record<string, PresenceView>>;
  /** A friend's display name, for rail buttons of unread DMs. */
  friendName: (userId: string) => string | null;
}

export interface SocialPort {
  view: () => SocialView;
  subscribe: (listener: () => void) => () => void;
  loadFriends: () => void;
  loadConversations: () => void;
  deleteConversation: (peerId: string) => Promise<Result>;
}

export interface FramePorts {
  social: SocialPort;
  /** The gateway's active server (null for none). */
  setActiveServer: (serverId: string | null) => void;
  /** The server dialog (create or join) behind the rail's "Add a Server". */
  openServerDialog: () => void;
  /** The per-server profile dialog of the signed-in user. */
  openServerProfile: (serverId: string) => void;
  /** The call intent is dropped when the user leaves the server of the current call. */
  leaveServerCall: (serverId: string) => void;
}

export const framePorts = definePort<FramePorts>('Frame ports');

export const EMPTY_SOCIAL_VIEW: SocialView = {
  conversations: [],
  conversationsLoading: false,
  friendsLoaded: false,
  pendingRequests: 0,
  presence: {},
  friendName: () => null,
};
