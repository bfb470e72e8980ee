// Editing and deleting the user's messages in the active conversation: changed locally at once,
// undone when the server refuses.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { authState } from '../auth';
import { updateRealtimeMessage } from './realtimeOps';
import { getBuffer, messageState } from './state';
import type { ChannelBuffer, Message } from './types';
import { removeMessage, restoreMessage } from './window';
import { isRecord } from '../../lib/guards';
import { errorText, type Result } from '../../lib/result';

export type EditResult = { success: true; message: Message } | { success: false; error: string };

type Target =
  | { error: string }
  | { key: string; buffer: ChannelBuffer; message: Message };

function activeMessage(messageId: string): Target {
  const key = messageState.activeChannelId;
  if (key === null) return { error: 'No active channel' };
  const buffer = getBuffer(key);
  if (!buffer) return { error: 'Buffer not found' };
  const message = buffer._idSet.has(messageId)
    ? buffer.messages.find((m) => m.id === messageId)
    : undefined;
  return message ? { key, buffer, message } : { error: 'Message not found' };
}

export async function editMessage(messageId: string, content: string): Promise<EditResult> {
  const target = activeMessage(messageId);
  if ('error' in target) return { success: false, error: target.error };
  const { key, buffer, message: old } = target;
  updateRealtimeMessage(key, messageId, { content, isEdited: true, _editing: true });
  const body = { message_id: messageId, content, ...(buffer.isDM ? { receiverId: key } : {}) };
  let error = 'Edit failed';
  try {
    const answer = await apiFetch(API_ENDPOINTS.UPDATE_MESSAGE, { method: 'POST', body });
    if (isRecord(answer) && typeof answer.id === 'string' && answer.id !== '') {
      const merged: Partial<Message> = {
        ...(answer as Partial<Message>),
        content: typeof answer.content === 'string' ? answer.content : content,
        isEdited: true,
        _editing: false,
        createdAt: old.createdAt,
        timestamp: old.timestamp ?? old.createdAt,
      };
      updateRealtimeMessage(key, messageId, merged);
      return { success: true, message: { ...old, ...merged, id: old.id } };
    }
  } catch (failure) {
    error = errorText(failure, error);
  }
  updateRealtimeMessage(key, messageId, {
    content: old.content,
    isEdited: old.isEdited,
    _editing: false,
  });
  return { success: false, error };
}

export async function deleteMessage(messageId: string): Promise<Result> {
  const target = activeMessage(messageId);
  if ('error' in target) return { success: false, error: target.error };
  const { key, buffer, message } = target;
  removeMessage(key, messageId);
  const ownMessage = message.senderId === authState.user?.$id;
  const body = {
    message_id: messageId,
    ...(buffer.isDM ? { receiverId: ownMessage ? key : message.senderId } : {}),
  };
  let error = 'Delete failed';
  try {
    const answer = await apiFetch(API_ENDPOINTS.DELETE_MESSAGE, { method: 'POST', body });
    if (isRecord(answer) && (answer.success === true || answer.success === 'true')) {
      return { success: true };
    }
  } catch (failure) {
    error = errorText(failure, error);
  }
  restoreMessage(key, message);
  return { success: false, error };
}
