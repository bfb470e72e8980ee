// Tabs of one origin share fresh tokens and sign-outs over one broadcast channel. Only same-origin
// pages can post on it; messages are still checked for shape before anything is taken from them.
import { createLogger } from '../../lib/logger';

const logger = createLogger('AuthTabs');

export const AUTH_CHANNEL = 'vornel-auth';

export type TabMessage =
  | {
      type: 'refreshed';
      accessToken: string;
      refreshToken: string | null;
      sessionId: string | null;
      at: number;
    }
  | { type: 'logged-out'; at: number };

function optionalText(value: unknown): value is string | null | undefined {
  return value === undefined || value === null || typeof value === 'string';
}

export function parseTabMessage(data: unknown): TabMessage | null {
  if (typeof data !== 'object' || data === null) return null;
  const m = data as Record<string, unknown>;
  if (typeof m.at !== 'number' || !Number.isFinite(m.at)) return null;
  if (m.type === 'logged-out') return { type: 'logged-out', at: m.at };
  if (
    m.type === 'refreshed' &&
    typeof m.accessToken === 'string' &&
    m.accessToken !== '' &&
    optionalText(m.refreshToken) &&
    optionalText(m.sessionId)
  ) {
    return {
      type: 'refreshed',
      accessToken: m.accessToken,
      refreshToken: m.refreshToken ?? null,
      sessionId: m.sessionId ?? null,
      at: m.at,
    };
  }
  return null;
}

let channel: BroadcastChannel | null = null;

/** Opens the channel once and hands every well-formed message to `onMessage`. */
export function listenToTabs(onMessage: (message: TabMessage) => void): void {
  if (channel || typeof BroadcastChannel === 'undefined') return;
  try {
    channel = new BroadcastChannel(AUTH_CHANNEL);
  } catch (error) {
    logger.warn('Broadcast channel unavailable:', error);
    return;
  }
  channel.onmessage = (event: MessageEvent) => {
    const message = parseTabMessage(event.data);
    if (message) onMessage(message);
  };
}

export function postToTabs(message: TabMessage): void {
  try {
    channel?.postMessage(message);
  } catch (error) {
    logger.warn('Failed to tell the other tabs:', error);
  }
}
