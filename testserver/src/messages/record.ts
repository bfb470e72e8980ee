// A new message record as the platform answers and publishes it.
import { newId } from '../ids';
import type { UserRecord } from '../world';
import type { Place } from './access';
import type { MessageRecord } from './store';

const REPLY_TYPE = 19;

export interface MessageFields {
  content: string;
  replyToId: string | null;
  attachmentIds: string[];
  stickerIds: string[];
  externalStickers: unknown[];
  nonce: string | null;
  suppressNotifications?: boolean;
}

export const PLAIN_FIELDS: MessageFields = {
  content: '',
  replyToId: null,
  attachmentIds: [],
  stickerIds: [],
  externalStickers: [],
  nonce: null,
};

function receiverOf(place: Place, senderId: string): string | null {
  if (place.kind === 'channel') return null;
  const [a, b] = place.userIds;
  return a === senderId ? b : a;
}

export function newMessage(
  place: Place,
  sender: UserRecord,
  createdAt: string,
  fields: MessageFields,
): MessageRecord {
  const avatar = sender.avatarUrl === '' ? null : sender.avatarUrl;
  return {
    id: newId(),
    channelId: place.key,
    serverId: place.kind === 'channel' ? place.server.id : null,
    isDirect: place.kind === 'direct',
    receiverId: receiverOf(place, sender.id),
    senderId: sender.id,
    senderName: (place.kind === 'channel' && place.server.nicknames.get(sender.id)) || sender.name,
    senderUsername: sender.username,
    senderAvatar: avatar,
    author: {
      displayName: sender.name,
      name: sender.name,
      username: sender.username,
      avatarUrl: avatar,
      isBot: sender.isBot,
    },
    createdAt,
    updatedAt: createdAt,
    isEdited: false,
    editedAt: null,
    messageType: fields.replyToId === null ? 0 : REPLY_TYPE,
    mentions: [],
    attachments: [],
    embeds: [],
    flags: 0,
    reactions: {},
    ...fields,
  };
}
