// The message text renderer: Markdown plus the platform's inline syntax, sanitised.
export { MarkdownRenderer } from './MarkdownRenderer';
export { relativeTime } from './timestamps';
export type {
  ChannelResolver,
  MarkdownRendererProps,
  MentionedUser,
  ResolvedChannel,
  ResolvedRole,
  RoleResolver,
} from './types';
export { messageTextPorts, type CustomEmoji, type MessageTextPorts } from './ports';
