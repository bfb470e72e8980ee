// What the message buffers give the stores and the reconnect repair that read them; compose()
// hands these over.
import type { ReconnectSources } from '../../realtime/reconnectProc';
import type { MessageBufferPort } from '../servers';
import { fetchNewerOnReconnect } from './history';
import { resetGapFills } from './messageProc';
import { updateSenderFields } from './realtimeOps';
import { resetSentPayloads } from './send';
import { resetQueue } from './sendQueue';
import { clearAllMessages, getBuffer, lastServerMessageId, messageState } from './state';

/** Messages after the given one in the window, or null when the window does not hold it. */
function countAfter(channelId: string, messageId: string): number | null {
  const buffer = getBuffer(channelId);
  if (!buffer?._idSet.has(messageId)) return null;
  const index = buffer.messages.findIndex((m) => m.id === messageId);
  return index < 0 ? null : buffer.messages.length - 1 - index;
}

/** The buffers as the server store reads them; the sender tag rewrite is not built yet. */
export const messageBuffersForServers: Omit<MessageBufferPort, 'updateSenderTag'> = {
  lastMessageId: lastServerMessageId,
  activeChannelId: () => messageState.activeChannelId,
  countAfter,
  updateSenderFields,
};

export const messageReconnectSources: Pick<
  ReconnectSources,
  'messageBuffers' | 'activeChannelId' | 'fetchNewerOnReconnect'
> = {
  messageBuffers: () =>
    Object.entries(messageState.channels).map(([channelId, buffer]) => ({
      channelId,
      isReady: buffer.ready,
      hasMoreAfter: buffer.hasMoreAfter,
    })),
  activeChannelId: () => messageState.activeChannelId,
  fetchNewerOnReconnect,
};

/** Buffers, sends in flight and sent payloads belong to the signed-in user. */
export function resetMessages(): void {
  resetGapFills();
  clearAllMessages();
  resetQueue();
  resetSentPayloads();
}
