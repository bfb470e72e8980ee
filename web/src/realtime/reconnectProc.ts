// Repairs the stores after a reconnection: fetches what each open conversation missed, re-sends
// the current server and member-list range, and drops stale cached queries. Each step stands on
// its own; compose() hands over what the steps read of the stores that own the data.
import { createLogger } from '../lib/logger';
import { definePort } from '../lib/port';
import type { RouterContext } from './eventRouter';
import type { ProcessorTable } from './processors';
import { socketService } from './socketService';

const logger = createLogger('ReconnectProc');

const GAP_FILL_GROUP = 3;
const GAP_FILL_PAUSE_MS = 200;

export interface GapFillBuffer {
  channelId: string;
  isReady: boolean;
  /** More messages exist after the newest one held: the buffer does not hold the newest page. */
  hasMoreAfter: boolean;
}

export interface ReconnectSources {
  messageBuffers(): readonly GapFillBuffer[];
  activeChannelId(): string | null;
  fetchNewerOnReconnect(channelId: string): Promise<unknown>;
  currentServerId(): string | null;
  memberListRange(serverId: string): { start: number; end: number } | null;
}

export const reconnectSources = definePort<ReconnectSources>('Reconnect sources');

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function failed(result: unknown): boolean {
  return (
    typeof result === 'object' &&
    result !== null &&
    (result as { success?: unknown }).success === false
  );
}

/** Newest-page buffers, the active one first, refilled three at a time with a pause between. */
export async function fillReconnectGaps(
  buffers: readonly GapFillBuffer[],
  activeChannelId: string | null,
  fetchNewer: (channelId: string) => Promise<unknown>,
): Promise<void> {
  const ready = buffers.filter((b) => b.isReady && !b.hasMoreAfter).map((b) => b.channelId);
  const ordered =
    activeChannelId !== null && ready.includes(activeChannelId)
      ? [activeChannelId, ...ready.filter((id) => id !== activeChannelId)]
      : ready;
  logger.log(`Filling gaps for ${ordered.length} ready channels (active: ${activeChannelId})`);
  for (let start = 0; start < ordered.length; start += GAP_FILL_GROUP) {
    if (start > 0) await pause(GAP_FILL_PAUSE_MS);
    const group = ordered.slice(start, start + GAP_FILL_GROUP);
    await Promise.all(
      group.map(async (channelId) => {
        try {
          const result = await fetchNewer(channelId);
          if (failed(result)) logger.warn(`Gap fill failed: ${channelId}`);
          else logger.log(`Gap fill OK: ${channelId}`);
        } catch (error) {
          logger.warn(`Gap fill failed: ${channelId}`, error);
        }
      }),
    );
  }
}

async function onReconnected(_payload: unknown, context: RouterContext): Promise<void> {
  logger.log('Socket reconnected — fetching missed messages and refreshing stale data');
  const {
    messageBuffers,
    activeChannelId,
    fetchNewerOnReconnect,
    currentServerId,
    memberListRange,
  } = reconnectSources.get();

  try {
    await fillReconnectGaps(messageBuffers(), activeChannelId(), fetchNewerOnReconnect);
  } catch (error) {
    logger.error('Failed to fill reconnect gaps:', error);
  }

  const serverId = currentServerId();
  if (serverId) {
    try {
      socketService.setActiveServer(serverId);
      logger.log(`Re-sent setActiveServer: ${serverId}`);
    } catch (error) {
      logger.error('Failed to re-set active server:', error);
    }
    try {
      const range = memberListRange(serverId);
      if (range) {
        socketService.requestMemberList(serverId, range.start, range.end);
        logger.log(`Re-subscribed member list: ${serverId} (${range.start}-${range.end})`);
      }
    } catch (error) {
      logger.error('Failed to re-subscribe member list:', error);
    }
  }

  if (context.queryClient) {
    try {
      await Promise.all([
        context.queryClient.invalidateQueries({ queryKey: ['userdata'] }),
        context.queryClient.invalidateQueries({ queryKey: ['members'] }),
      ]);
    } catch (error) {
      logger.error('Failed to invalidate queries:', error);
    }
  }
}

export const reconnectProc: ProcessorTable = { SOCKET_RECONNECTED: onReconnected };
