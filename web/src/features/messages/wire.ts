// Binds the message store into the stores and services that read it; called once at boot.
import { bindChannelHandoffs } from '../servers/channelHandoffs';
import { bindServerHandoffs } from '../servers/handoffs';
import { registerUserScopedReset } from '../../lib/userScope';
import { registerReconnectSources } from '../../realtime/reconnectProc';
import { fetchNewerOnReconnect } from './history';
import { resetGapFills } from './messageProc';
import { updateSenderFields } from './realtimeOps';
import { clearAllMessages, getBuffer, lastServerMessageId, messageState } from './state';

/** Messages after the given one in the window, or null when the window does not hold it. */
function countAfter(channelId: string, messageId: string): number | null {
  const buffer = getBuffer(channelId);
  if (!buffer?._idSet.has(messageId)) return null;
  const index = buffer.messages.findIndex((m) => m.id === messageId);
  return index < 0 ? null : buffer.messages.length - 1 - index;
}

export function wireMessages(): void {
  registerReconnectSources({
    messageBuffers: () =>
      Object.entries(messageState.channels).map(([channelId, buffer]) => ({
        channelId,
        isReady: buffer.ready,
        hasMoreAfter: buffer.hasMoreAfter,
      })),
    activeChannelId: () => messageState.activeChannelId,
    fetchNewerOnReconnect,
  });
  bindChannelHandoffs({
    lastMessageId: lastServerMessageId,
    activeChannelId: () => messageState.activeChannelId,
    countAfter,
  });
  bindServerHandoffs({ updateSenderFields });
  // Buffers belong to the signed-in user: any change of user drops them.
  registerUserScopedReset('messageBuffers', () => {
    resetGapFills();
    clearAllMessages();
  });
}
