// The channel view's own REST calls: forwarding, bulk deletes and pins.
import { t } from '@lingui/core/macro';
import { app } from '../../lib/appPort';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord } from '../../lib/guards';
import { errorText, type Result } from '../../lib/result';

const reason = errorText;

export async function forwardMessage(
  sourceChannelId: string,
  messageId: string,
  target: { channelId: string; serverId: string },
): Promise<{ success: true; id: string | null } | { success: false; error: string }> {
  try {
    const answer = await apiFetch<unknown>(API_ENDPOINTS.MESSAGE_FORWARD(sourceChannelId, messageId), {
      method: 'POST',
      body: { targetChannelId: target.channelId, serverId: target.serverId },
    });
    const id = isRecord(answer) && typeof answer.id === 'string' ? answer.id : null;
    return { success: true, id };
  } catch (error) {
    return { success: false, error: reason(error, 'Forward failed') };
  }
}

export async function bulkDeleteMessages(channelId: string, serverId: string, messageIds: readonly string[]): Promise<Result> {
  try {
    await apiFetch(API_ENDPOINTS.CHANNEL_MESSAGES_BULK(channelId), { method: 'DELETE', body: { messageIds, serverId } });
    return { success: true };
  } catch (error) {
    return { success: false, error: reason(error, 'Failed to delete messages') };
  }
}

export async function setPinned(channelId: string, messageId: string, serverId: string, pinned: boolean): Promise<Result> {
  try {
    await apiFetch(API_ENDPOINTS.CHANNEL_PIN(channelId, messageId), { method: pinned ? 'PUT' : 'DELETE', body: { serverId } });
    return { success: true };
  } catch (error) {
    return { success: false, error: reason(error, 'Pin failed') };
  }
}

/** The message menu's pin toggle: unpins a pinned message, else pins it. */
export async function togglePin(message: { id: string; channelId?: string | null; serverId?: string | null }, pinned: boolean): Promise<void> {
  const result = await setPinned(message.channelId ?? '', message.id, message.serverId ?? '', !pinned);
  if (!result.success) app().showError(t`Pin failed`, t`Couldn't update pin. Try again.`);
}
