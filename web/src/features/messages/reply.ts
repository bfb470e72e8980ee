// The answered message of a reply: from the loaded messages when known, else fetched once.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import { getReplyMessage, messageState, setReplyMessage } from './state';
import type { Message } from './types';
import { isRecord } from '../../lib/guards';

const logger = createLogger('MessageReply');

/** The answered message, or null while another fetch of it runs or when it cannot be had. */
export async function fetchReplyMessage(
  messageId: string,
  channelId: string,
  isDM?: boolean,
): Promise<Message | null> {
  const known = getReplyMessage(messageId);
  if (known) return known;
  const pending = messageState.pendingReplyFetches;
  if (pending.has(messageId)) return null;
  pending.add(messageId);
  const base = (isDM ?? messageState.isDMContext)
    ? API_ENDPOINTS.DM_MESSAGES_CACHED
    : API_ENDPOINTS.CHANNEL_MESSAGES_CACHED;
  try {
    const answer = await apiFetch(`${base}/${pathSegment(channelId)}/${pathSegment(messageId)}`, {
      cache: 'no-store',
    });
    // A sign-out meanwhile cleared the fetches: the answer belongs to the previous user.
    if (!pending.has(messageId)) return null;
    const message = isRecord(answer) && isRecord(answer.message) ? answer.message : null;
    if (!message || typeof message.id !== 'string' || message.id === '') return null;
    setReplyMessage(message as unknown as Message);
    return message as unknown as Message;
  } catch (error) {
    logger.error('Error fetching the answered message:', error);
    return null;
  } finally {
    pending.delete(messageId);
  }
}
