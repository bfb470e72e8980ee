// Which actions a message offers on each surface (context menu, touch sheet), in their order, each
// only when its condition holds.
import { t } from '@lingui/core/macro';

export type MessageActionId =
  | 'reply'
  | 'copy'
  | 'edit'
  | 'pin'
  | 'save'
  | 'copyLink'
  | 'markUnread'
  | 'suppressEmbeds'
  | 'forward'
  | 'report'
  | 'select'
  | 'delete';

export interface MessageActionEnv {
  isOwn: boolean;
  hasText: boolean;
  canManage: boolean;
  isPinned: boolean;
  isSaved: boolean;
  hasEmbeds: boolean;
  embedsSuppressed: boolean;
  isDM: boolean;
}

export type MenuEntry = { id: MessageActionId; label: string; danger?: boolean } | 'separator';

export function contextMenuEntries(env: MessageActionEnv): MenuEntry[] {
  const first: MenuEntry[] = [{ id: 'reply', label: t`Reply` }];
  if (env.hasText) first.push({ id: 'copy', label: t`Copy Message` });
  if (env.isOwn) first.push({ id: 'edit', label: t`Edit Message` });
  const middle: MenuEntry[] = [];
  if (env.canManage) middle.push({ id: 'pin', label: env.isPinned ? t`Unpin Message` : t`Pin Message` });
  middle.push({ id: 'save', label: env.isSaved ? t`Unsave Message` : t`Save Message` });
  middle.push({ id: 'copyLink', label: t`Copy Message Link` });
  middle.push({ id: 'markUnread', label: t`Mark as Unread` });
  if (env.hasEmbeds) {
    middle.push({ id: 'suppressEmbeds', label: env.embedsSuppressed ? t`Show Embeds` : t`Suppress Embeds` });
  }
  if (!env.isDM) middle.push({ id: 'forward', label: t`Forward Message` });
  const last: MenuEntry[] = [];
  if (!env.isOwn && !env.isDM) last.push({ id: 'report', label: t`Report Message`, danger: true });
  if (env.canManage && !env.isDM) last.push({ id: 'select', label: t`Select Messages` });
  if (env.isOwn || env.canManage) last.push({ id: 'delete', label: t`Delete Message`, danger: true });
  return [...first, 'separator', ...middle, ...(last.length > 0 ? ['separator' as const, ...last] : [])];
}

export function sheetEntries(env: MessageActionEnv): { id: MessageActionId; label: string; danger?: boolean }[] {
  const entries: { id: MessageActionId; label: string; danger?: boolean }[] = [
    { id: 'reply', label: t`Reply` },
    { id: 'copy', label: t`Copy` },
  ];
  if (env.canManage) entries.push({ id: 'pin', label: env.isPinned ? t`Unpin` : t`Pin` });
  entries.push({ id: 'save', label: env.isSaved ? t`Unsave` : t`Save` });
  if (env.isOwn) entries.push({ id: 'edit', label: t`Edit` });
  if (env.isOwn || env.canManage) entries.push({ id: 'delete', label: t`Delete`, danger: true });
  if (!env.isOwn) entries.push({ id: 'report', label: t`Report`, danger: true });
  return entries;
}

export const QUICK_REACTIONS: readonly string[] = ['❤️', '😂', '😮', '😢', '😠', '👍'];
