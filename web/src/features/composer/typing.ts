// Who is typing where: the store typingProc keeps, its processor, and the line's sentence.
import { t } from '@lingui/core/macro';
import { clock, type TimerHandle } from '../../lib/clock';
import type { ProcessorTable } from '../../realtime/processors';

export const TYPING_EXPIRY_MS = 8_000;

export interface TypingUser {
  userId: string;
  userName: string;
  displayName: string | null;
  userAvatar: string | null;
  timestamp: number;
}

const conversations = new Map<string, Map<string, TypingUser>>();
const expiries = new Map<string, TimerHandle>();
const listeners = new Set<() => void>();
let ownUserId: () => string | null = () => null;

/** Who the signed-in user is: their own starts are ignored. */
export function setTypingSelf(read: () => string | null): void {
  ownUserId = read;
}

export function subscribeTyping(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const notify = () => {
  for (const listener of listeners) listener();
};

export function typingUsersOf(key: string): TypingUser[] {
  return [...(conversations.get(key)?.values() ?? [])];
}

const timerKey = (key: string, userId: string) => `${key}\u0000${userId}`;

function remove(key: string, userId: string): void {
  const users = conversations.get(key);
  clock.clearTimeout(expiries.get(timerKey(key, userId)));
  expiries.delete(timerKey(key, userId));
  if (!users?.delete(userId)) return;
  if (users.size === 0) conversations.delete(key);
  notify();
}

const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

function start(key: string | null, raw: Record<string, unknown>): void {
  const userId = text(raw.userId);
  if (!key || !userId || userId === ownUserId()) return;
  const displayName = text(raw.displayName);
  const entry: TypingUser = {
    userId,
    userName: displayName ?? text(raw.userName) ?? '',
    displayName,
    userAvatar: text(raw.userAvatar),
    timestamp: clock.now(),
  };
  const users = conversations.get(key) ?? new Map<string, TypingUser>();
  users.set(userId, entry);
  conversations.set(key, users);
  clock.clearTimeout(expiries.get(timerKey(key, userId)));
  expiries.set(timerKey(key, userId), clock.setTimeout(() => remove(key, userId), TYPING_EXPIRY_MS));
  notify();
}

const record = (payload: unknown): Record<string, unknown> =>
  typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};

export const typingProc: ProcessorTable = {
  TYPING_START: (payload) => {
    const raw = record(payload);
    start(text(raw.channelId), raw);
  },
  TYPING_STOP: (payload) => {
    const raw = record(payload);
    const key = text(raw.channelId);
    const userId = text(raw.userId);
    if (key && userId) remove(key, userId);
  },
  DM_TYPING_START: (payload) => {
    const raw = record(payload);
    start(text(raw.userId), raw);
  },
  DM_TYPING_STOP: (payload) => {
    const userId = text(record(payload).userId);
    if (userId) remove(userId, userId);
  },
};

export function resetTyping(): void {
  for (const handle of expiries.values()) clock.clearTimeout(handle);
  expiries.clear();
  conversations.clear();
  notify();
}

/** The typing line's sentence; null when nobody types. */
export function typingSentence(users: readonly Pick<TypingUser, 'userName'>[]): string | null {
  const names = users.map((user) => user.userName);
  const [a = '', b = '', c = ''] = names;
  if (names.length === 0) return null;
  if (names.length === 1) return t`${a} is typing`;
  if (names.length === 2) return t`${a} and ${b} are typing`;
  if (names.length === 3) return t`${a}, ${b}, and ${c} are typing`;
  const count = names.length;
  return t`${count} people are typing`;
}
