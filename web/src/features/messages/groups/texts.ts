// The sentences of message rows: system rows, call rows, failed sends, reply summaries, the
// edited marker and the date divider.
import { plural, t } from '@lingui/core/macro';
import type { Attachment, CallData, Message } from '../types';
import { messageTypeNumber, MESSAGE_TYPES } from './grouping';

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** The failure line under a failed send, by the server's error type. */
export function sendFailureText(message: Pick<Message, '_errorType' | '_errorMessage'>): string {
  switch (message._errorType) {
    case 'dm_privacy_blocked':
      return message._errorMessage || t`This user's privacy settings don't allow direct messages from you.`;
    case 'blocked_by_sender':
      return t`You have blocked this user. Unblock them to send messages.`;
    case 'blocked_by_receiver':
      return t`This user has blocked you.`;
    case 'recipient_not_found':
      return t`Recipient not found.`;
    case 'user_forbidden_not_member':
      return t`You're not a member of this server.`;
    case 'user_forbidden_no_send_permission':
      return t`You don't have permission to send messages here.`;
    case 'validation_error_empty_message':
      return t`Message must have content or attachments.`;
    case 'slowmode_active':
      return t`Slow mode is active. Please wait.`;
    case 'explicit_content_blocked':
      return t`Content blocked by server filters.`;
    case 'automod_blocked':
      return t`Message blocked by auto-moderation.`;
    case 'verification_required':
      return t`You must verify your account first.`;
    case 'database_unavailable':
    case 'internal_error':
      return t`Server error. Try again later.`;
    default:
      return message._errorMessage ?? '';
  }
}

/** "(edited …)" by the time since the edit, against now. */
export function editedLabel(editedAt: string | undefined, now: number): string {
  const at = editedAt ? Date.parse(editedAt) : NaN;
  if (!Number.isFinite(at)) return t`(edited)`;
  const mins = Math.floor(Math.max(0, now - at) / 60_000);
  if (mins < 1) return t`(edited just now)`;
  if (mins < 60) return t`(edited ${mins}m ago)`;
  const hrs = Math.floor(mins / 60);
  if (hrs < 24) return t`(edited ${hrs}h ago)`;
  const days = Math.floor(hrs / 24);
  return t`(edited ${days}d ago)`;
}

/** One system row: who did it, what they did, and for a rename the old and new names. */
export interface SystemSentence {
  actor: string | null;
  action: string;
  target?: string;
  tail?: string;
  rename?: { oldName: string; newName: string };
}

export function systemSentence(message: Pick<Message, 'messageType' | 'systemMessageData'>): SystemSentence {
  const data = message.systemMessageData ?? {};
  const actor = text(data.userName) ?? t`Someone`;
  const target = text(data.targetName) ?? t`someone`;
  switch (messageTypeNumber(message)) {
    case MESSAGE_TYPES.CHANNEL_PINNED_MESSAGE:
      return { actor: text(data.pinnedByName) ?? t`Someone`, action: t`pinned a message to this channel.` };
    case MESSAGE_TYPES.USER_JOIN:
      return { actor, action: t`joined the server.` };
    case MESSAGE_TYPES.RECIPIENT_ADD:
      return { actor, action: t`added`, target, tail: t`to the group.` };
    case MESSAGE_TYPES.RECIPIENT_REMOVE:
      return { actor, action: t`removed`, target, tail: t`from the group.` };
    case MESSAGE_TYPES.CALL:
      return { actor, action: t`started a call.` };
    case MESSAGE_TYPES.CHANNEL_NAME_CHANGE:
      return {
        actor,
        action: t`changed the channel name:`,
        rename: { oldName: text(data.oldName) ?? '', newName: text(data.newName) ?? '' },
      };
    case MESSAGE_TYPES.CHANNEL_ICON_CHANGE:
      return { actor, action: t`changed the channel icon.` };
    case MESSAGE_TYPES.REPLY:
      return { actor: null, action: '' };
    default:
      return { actor: null, action: t`System message` };
  }
}

export function parseCallData(value: Message['callData']): CallData {
  if (value && typeof value === 'object') return value;
  if (typeof value !== 'string') return {};
  try {
    const parsed: unknown = JSON.parse(value);
    return parsed && typeof parsed === 'object' ? (parsed as CallData) : {};
  } catch {
    return {};
  }
}

export function callDurationText(seconds: number | undefined): string {
  const total = typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : 0;
  if (total < 60) return t`that lasted a few seconds`;
  const minutes = Math.floor(total / 60);
  return plural(minutes, { one: 'that lasted # minute', other: 'that lasted # minutes' });
}

/** The call row's sentence; `outgoing` when the user started the call. */
export function callSentence(data: CallData, outgoing: boolean, recipientName: string): string {
  const durationText = callDurationText(data.duration);
  switch (data.status ?? 'ended') {
    case 'ongoing':
    case 'active':
      return outgoing ? t`Call in progress with ${recipientName}` : t`Call in progress from ${recipientName}`;
    case 'completed':
    case 'ended':
      return outgoing ? t`Call with ${recipientName} ${durationText}` : t`Call from ${recipientName} ${durationText}`;
    case 'missed':
      return outgoing ? t`You called ${recipientName} (no answer)` : t`Missed call from ${recipientName}`;
    case 'missed_incoming':
      return t`Missed call from ${recipientName}`;
    case 'missed_outgoing':
      return t`You called ${recipientName} (no answer)`;
    case 'declined':
      return outgoing ? t`${recipientName} declined your call` : t`You declined a call from ${recipientName}`;
    case 'declined_incoming':
      return t`You declined a call from ${recipientName}`;
    case 'declined_outgoing':
      return t`${recipientName} declined your call`;
    case 'cancelled':
      return t`Cancelled call to ${recipientName}`;
    case 'ringing':
    case 'incoming':
      return outgoing ? t`Calling ${recipientName}...` : t`${recipientName} is calling...`;
    case 'outgoing':
      return t`Calling ${recipientName}...`;
    default:
      return t`Call with ${recipientName}`;
  }
}

const cut = (value: string, max: number) => (value.length > max ? `${value.slice(0, max)}…` : value);

const isKind = (attachment: Attachment | undefined, kind: 'image' | 'video') => {
  if (!attachment) return false;
  const named = [
    'contentType' in attachment ? attachment.contentType : undefined,
    'mimeType' in attachment ? attachment.mimeType : undefined,
    'fileType' in attachment ? attachment.fileType : undefined,
  ];
  if (named.some((value) => typeof value === 'string' && value.startsWith(kind))) return true;
  const name = typeof attachment.filename === 'string' ? attachment.filename.toLowerCase() : '';
  const endings = kind === 'image' ? /\.(png|jpe?g|gif|webp|avif|bmp|svg)$/ : /\.(mp4|webm|mov|mkv|m4v)$/;
  return endings.test(name);
};

/** The one-line summary of an answered message. */
export function replySummary(message: Pick<Message, 'content' | 'mentions' | 'attachments' | 'stickerItems' | 'stickerIds' | 'embeds'>): string {
  const names = new Map((message.mentions ?? []).map((m) => [m.id, m.username || m.name || m.id]));
  const content = (message.content ?? '').replace(/<@([a-zA-Z0-9_-]+)>/g, (whole, id: string) =>
    names.has(id) ? `@${names.get(id)}` : whole,
  );
  if (content.trim() !== '') return cut(content, 80);
  const attachments = message.attachments ?? [];
  if (attachments.length > 0) {
    if (isKind(attachments[0], 'image')) return t`Image`;
    if (isKind(attachments[0], 'video')) return t`Video`;
    const count = attachments.length;
    return count === 1 ? t`Attachment` : t`${count} Attachments`;
  }
  const stickers = (message.stickerItems?.length ?? 0) + (message.stickerIds?.length ?? 0);
  if (stickers > 0) return t`Sticker`;
  const embed = message.embeds?.[0];
  if (embed) return typeof embed.title === 'string' && embed.title !== '' ? cut(embed.title, 50) : t`Link`;
  return t`No content`;
}

/** "Today", "Yesterday", or the long weekday with the short month and day. */
export function dateDividerLabel(date: string, now: number): string {
  const [year, month, day] = date.split('-').map(Number) as [number, number, number];
  const shown = new Date(year, month - 1, day);
  const today = new Date(now);
  today.setHours(0, 0, 0, 0);
  const days = Math.round((today.getTime() - shown.getTime()) / 86_400_000);
  if (days === 0) return t`Today`;
  if (days === 1) return t`Yesterday`;
  return shown.toLocaleDateString(undefined, { weekday: 'long', month: 'short', day: 'numeric' });
}
