// What the rows of a message list share, given once by the host (the channel view or the direct
// conversation) instead of through every row.
import { createContext, useContext, useMemo, type ReactNode } from 'react';
import type { Server, User } from '../../../lib/records/types';
import type { ReactionHandler } from '../actions/useMessageOperations';
import type { Message } from '../types';

export interface ServerRole {
  id: string;
  name: string;
  color?: string;
  position?: number;
  hoist?: boolean;
}

export interface ParsedServerRoles {
  memberRoles: Record<string, string[]>;
  customRoles: ServerRole[];
}

export interface MessageListValues {
  user: Pick<User, '$id' | 'name' | 'username' | 'avatarUrl'> | null;
  formatTimestamp: (message: Message) => string;
  messageRefs?: Map<string, HTMLElement>;
  highlightedMessageId?: string | null;
  replyLookup?: ReadonlyMap<string, Message>;
  showUserProfileCard: (userId: string, anchor: { x: number; y: number } | null) => void;
  scrollToMessage: (messageId: string) => void;
  handleReplyClick: (message: Message) => void;
  handleEditClick: (message: Message) => void;
  handleDeleteMessage: (messageId: string) => void;
  handleReaction: ReactionHandler;
  currentServer: Server | null;
  canManageMessages: boolean;
  /** The reaction right; also false in preview mode. */
  canReact: boolean;
  /** A server seen without membership: no toolbar, no reactions. */
  isPreview: boolean;
  channelId: string;
  pinnedMessageIds?: ReadonlySet<string>;
  isDM: boolean;
  serverId: string | null;
  /** Opens a channel of the current server by id or name (channel references in the text). */
  openChannel?: (channelIdOrName: string) => void;
}

export interface MessageListContextValue extends MessageListValues {
  parsedServerRoles: ParsedServerRoles;
}

const MessageListContext = createContext<MessageListContextValue | null>(null);

function parsed<T>(value: unknown, fallback: T): T {
  if (typeof value !== 'string') return (value as T | undefined) ?? fallback;
  try {
    return (JSON.parse(value) as T | null) ?? fallback;
  } catch {
    return fallback;
  }
}

/** The server's member roles and custom roles, which may arrive as JSON text or as values. */
export function parseServerRoles(server: Server | null): ParsedServerRoles {
  const memberRoles = parsed<Record<string, string[]>>(server?.member_roles, {});
  const customRoles = parsed<ServerRole[]>(server?.custom_roles, []);
  return {
    memberRoles: memberRoles && typeof memberRoles === 'object' ? memberRoles : {},
    customRoles: Array.isArray(customRoles) ? customRoles : [],
  };
}

export function MessageListProvider({ value, children }: { value: MessageListValues; children: ReactNode }) {
  const { currentServer } = value;
  const parsedServerRoles = useMemo(() => parseServerRoles(currentServer), [currentServer]);
  const full = useMemo(() => ({ ...value, parsedServerRoles }), [value, parsedServerRoles]);
  return <MessageListContext.Provider value={full}>{children}</MessageListContext.Provider>;
}

export function useMessageListContext(): MessageListContextValue {
  const value = useContext(MessageListContext);
  if (!value) throw new Error('useMessageListContext must be used within a MessageListProvider');
  return value;
}
