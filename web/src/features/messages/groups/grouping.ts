// A channel's window as display items: a date divider per local day, then runs of one sender's
// messages; a system or call row stands alone.
import type { Message } from '../types';

export const GROUP_GAP_MS = 300_000;
const TIME_CACHE_MAX = 2_000;
const TIME_CACHE_DROP = 500;

export const MESSAGE_TYPES = {
  RECIPIENT_ADD: 1,
  RECIPIENT_REMOVE: 2,
  CALL: 3,
  CHANNEL_NAME_CHANGE: 4,
  CHANNEL_ICON_CHANGE: 5,
  CHANNEL_PINNED_MESSAGE: 6,
  USER_JOIN: 7,
  REPLY: 19,
} as const;

const SYSTEM_KINDS: Record<string, number> = {
  pin_add: MESSAGE_TYPES.CHANNEL_PINNED_MESSAGE,
  user_join: MESSAGE_TYPES.USER_JOIN,
  recipient_add: MESSAGE_TYPES.RECIPIENT_ADD,
  recipient_remove: MESSAGE_TYPES.RECIPIENT_REMOVE,
  call: MESSAGE_TYPES.CALL,
  channel_name_change: MESSAGE_TYPES.CHANNEL_NAME_CHANGE,
  channel_icon_change: MESSAGE_TYPES.CHANNEL_ICON_CHANGE,
};

export interface MessageGroupData {
  key: string;
  senderId: string;
  senderName: string | null;
  senderUsername: string | null;
  senderAvatar: string | null;
  senderIsBot: boolean;
  senderServerTag: string | null;
  senderServerTagColor: string | null;
  senderServerTagEmoji: string | null;
  messages: Message[];
}

export type DisplayItem =
  | { type: 'date'; date: string; timestamp: string; key: string }
  | { type: 'messages'; group: MessageGroupData; key: string };

/** The number of a message's kind: 0 plain, 19 reply, the system numbers, -1 unknown. */
export function messageTypeNumber(message: Pick<Message, 'messageType' | 'systemMessageData'>): number {
  const kind = message.messageType;
  if (kind === undefined || kind === null) return 0;
  if (typeof kind === 'number') return Number.isFinite(kind) ? kind : -1;
  if (kind === 'system') {
    const named = message.systemMessageData?.type;
    return typeof named === 'string' && Object.hasOwn(SYSTEM_KINDS, named) ? SYSTEM_KINDS[named]! : -1;
  }
  const read = kind.trim() === '' ? NaN : Number(kind);
  return Number.isFinite(read) ? read : -1;
}

export function isCallRow(message: Pick<Message, 'messageType'>): boolean {
  return message.messageType === 'call' || message.messageType === MESSAGE_TYPES.CALL;
}

/** Drawn as a row of its own: a call, "system", or any number other than plain and reply. */
export function isSystemRow(message: Pick<Message, 'messageType' | 'systemMessageData'>): boolean {
  if (isCallRow(message) || message.messageType === 'system') return true;
  const kind = messageTypeNumber(message);
  return kind !== 0 && kind !== MESSAGE_TYPES.REPLY;
}

const times = new Map<string, number>();

/** Milliseconds of a creation time, cached; an unreadable time counts as 0. */
export function messageTime(createdAt: string | undefined): number {
  const text = createdAt ?? '';
  const cached = times.get(text);
  if (cached !== undefined) return cached;
  if (times.size >= TIME_CACHE_MAX) {
    let dropped = 0;
    for (const key of times.keys()) {
      if (dropped++ >= TIME_CACHE_DROP) break;
      times.delete(key);
    }
  }
  const parsed = Date.parse(text);
  const ms = Number.isFinite(parsed) ? parsed : 0;
  times.set(text, ms);
  return ms;
}

export function timeCacheSize(): number {
  return times.size;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** "YYYY-MM-DD" of the local calendar day. */
export function localDay(ms: number): string {
  const day = new Date(ms);
  return `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
}

/** Stable across the swap of an optimistic copy for the server's record, which keeps the nonce. */
export function messageKey(message: Message): string {
  return message._nonce || message.nonce || message.id;
}

function newGroup(first: Message): MessageGroupData {
  return {
    key: `group-${messageKey(first)}`,
    senderId: first.senderId,
    senderName: first.senderName ?? null,
    senderUsername: first.senderUsername ?? null,
    senderAvatar: first.senderAvatar ?? null,
    senderIsBot: first.senderIsBot ?? first.author?.isBot ?? false,
    senderServerTag: first.senderServerTag ?? null,
    senderServerTagColor: first.senderServerTagColor ?? null,
    senderServerTagEmoji: first.senderServerTagEmoji ?? null,
    messages: [first],
  };
}

interface Timed {
  message: Message;
  at: number;
}

function groupsOfDay(day: readonly Timed[]): MessageGroupData[] {
  const groups: MessageGroupData[] = [];
  let current: MessageGroupData | null = null;
  let previous: Timed | null = null;
  for (const entry of day) {
    const alone = isSystemRow(entry.message);
    const joins =
      current !== null &&
      previous !== null &&
      !alone &&
      !isSystemRow(previous.message) &&
      previous.message.senderId === entry.message.senderId &&
      entry.at - previous.at <= GROUP_GAP_MS;
    if (joins && current) current.messages.push(entry.message);
    else {
      current = newGroup(entry.message);
      groups.push(current);
    }
    previous = entry;
  }
  return groups;
}

/** The display items of a window in time order; messages without a readable time are left out. */
export function groupMessages(messages: readonly Message[]): DisplayItem[] {
  const days = new Map<string, Timed[]>();
  for (const message of messages) {
    const at = messageTime(message._sortAt || message.createdAt);
    if (at === 0) continue;
    const day = localDay(at);
    const list = days.get(day);
    if (list) list.push({ message, at });
    else days.set(day, [{ message, at }]);
  }
  const ordered = [...days.entries()].sort(([, a], [, b]) => a[0]!.at - b[0]!.at);
  const items: DisplayItem[] = [];
  for (const [date, day] of ordered) {
    items.push({ type: 'date', date, timestamp: new Date(day[0]!.at).toISOString(), key: `date-${date}` });
    for (const group of groupsOfDay(day)) items.push({ type: 'messages', group, key: group.key });
  }
  return items;
}
