// Marks the open channel read when the window has focus and it shows unread messages. compose()
// starts it with what it reads of the server store.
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
let focused = false;
let lastChannelId: string | null = null;
let settleTimer: ReturnType<typeof setTimeout> | null = null;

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

export function startAutoAck(next: AutoAckSources): void {
  if (sources) return;
  sources = next;
  logger.log('Starting auto-ack service');
  focused = document.hasFocus();
  window.addEventListener('focus', () => {
    focused = true;
    check();
  });
  window.addEventListener('blur', () => {
    focused = false;
  });
  lastChannelId = next.currentChannelId();
  next.subscribe(onStoreChange);
}
