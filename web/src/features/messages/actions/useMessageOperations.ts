// The composer-facing state of a conversation's messages (reply target, edit target, the message
// choosing a reaction) and the reaction toggle.
import { t } from '@lingui/core/macro';
import { useCallback, useState } from 'react';
import { toast } from '../../../components/Toast';
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { createLogger } from '../../../lib/logger';
import type { User } from '../../../lib/records/types';
import type { Message } from '../types';

const logger = createLogger('MessageOperations');

export type ReactionHandler = (messageId: string, emoji: string | null, isRemove: boolean) => void;

/** Posts the reaction; the chips change only when the gateway's reaction event arrives. */
export async function sendReaction(
  messageId: string,
  emoji: string,
  isRemove: boolean,
  user: Pick<User, 'name' | 'username'> | null,
  dmUserId?: string | null,
): Promise<boolean> {
  const body = {
    messageId,
    reactionType: emoji,
    userName: user?.name || user?.username || 'User',
    ...(dmUserId ? { receiverId: dmUserId } : {}),
  };
  try {
    await apiFetch(API_ENDPOINTS.MESSAGE_REACT, { method: 'POST', body });
    return true;
  } catch (error) {
    logger.error('Reaction failed:', error);
    const verb = isRemove ? t`remove` : t`add`;
    toast.error(`${t`Reaction failed`}. ${t`Couldn't ${verb} reaction. Try again.`}`);
    return false;
  }
}

export function useMessageOperations(
  user: Pick<User, 'name' | 'username'> | null,
  options: { dmUserId?: string | null } = {},
) {
  const [replyingToMessage, setReplyingToMessage] = useState<Message | null>(null);
  const [editingMessage, setEditingMessage] = useState<Message | null>(null);
  const [activeEmojiPickerMessageId, setActiveEmojiPickerMessageId] = useState<string | null>(null);
  const { dmUserId } = options;
  const handleReaction = useCallback<ReactionHandler>(
    (messageId, emoji, isRemove) => {
      if (!emoji) return setActiveEmojiPickerMessageId(messageId);
      void sendReaction(messageId, emoji, isRemove, user, dmUserId);
    },
    [user, dmUserId],
  );
  return {
    replyingToMessage,
    setReplyingToMessage,
    editingMessage,
    setEditingMessage,
    activeEmojiPickerMessageId,
    setActiveEmojiPickerMessageId,
    handleReaction,
  };
}
