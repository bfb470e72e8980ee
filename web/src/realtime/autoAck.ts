// Marks the open channel read when the window has focus and it shows unread messages. The server
// and unread stores register what it reads; until then it only tracks focus.
import { createLogger } from '../lib/logger';

const logger = createLogger('AutoAck');

const SETTLE_MS = 100;

export interface AutoAckSources {
  /** Calls the listener on every change of the server store; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
  currentChannelId(): string | null;
  /** The user marked this channel unread by hand. */
  isManualUnread(channelId: string): boolean;
  clearManualUnread(channelId: string): void;
  unreadCount(channelId: string): number;
  markChannelAsRead(channelId: string): unknown;
}

let sources: AutoAckSources | null = null;
let started = false;
let focused = false;
let lastChannelId: string | null = null;
let settleTimer: ReturnType<typeof setTimeout> | null = null;
let unsubscribe: (() => void) | null = null;

function check(): void {
  if (!sources || !focused) return;
  const channelId = sources.currentChannelId();
  if (!channelId || sources.isManualUnread(channelId) || !(sources.unreadCount(channelId) > 0)) {
    return;
  }
  logger.log(`Auto-acking channel ${channelId}`);
  try {
    Promise.resolve(sources.markChannelAsRead(channelId)).catch(() => undefined);
  } catch {
    // A failed read mark is retried by the next check.
  }
}

function onStoreChange(): void {
  if (!sources) return;
  const channelId = sources.currentChannelId();
  if (channelId !== lastChannelId) {
    if (lastChannelId !== null) sources.clearManualUnread(lastChannelId);
    lastChannelId = channelId;
  }
  if (settleTimer !== null) clearTimeout(settleTimer);
  settleTimer = setTimeout(() => {
    settleTimer = null;
    check();
  }, SETTLE_MS);
}

function follow(): void {
  unsubscribe?.();
  unsubscribe = null;
  if (!sources) return;
  lastChannelId = sources.currentChannelId();
  unsubscribe = sources.subscribe(onStoreChange);
}

export function registerAutoAckSources(next: AutoAckSources | null): void {
  sources = next;
  if (started) follow();
}

export function startAutoAck(): void {
  if (started) return;
  started = true;
  logger.log('Starting auto-ack service');
  focused = document.hasFocus();
  window.addEventListener('focus', () => {
    focused = true;
    check();
  });
  window.addEventListener('blur', () => {
    focused = false;
  });
  follow();
}
