// What the host gives the message text renderer.
import type { MouseEvent } from 'react';

/** A user named in a message's mention list. */
export interface MentionedUser {
  id: string;
  username?: string;
  name?: string;
}

export interface ResolvedChannel {
  name: string;
  type?: string;
}

export interface ResolvedRole {
  name: string;
  color?: string | null;
}

export type ChannelResolver = (channelId: string) => string | ResolvedChannel | null | undefined;
export type RoleResolver = (roleId: string) => ResolvedRole | null | undefined;

export interface MarkdownRendererProps {
  /** The raw message text; empty or missing renders nothing. */
  content?: string | null;
  /** Added to the wrapper, which always carries "markdown-content". */
  className?: string;
  mentions?: readonly MentionedUser[];
  onUserMention?: (name: string, event: MouseEvent<HTMLElement>) => void;
  onChannelMention?: (channelIdOrName: string) => void;
  channelResolver?: ChannelResolver;
  roleResolver?: RoleResolver;
}
