// Which processor takes which events, in the order they are registered with the router. A store
// that owns a processor adds it to the built processors in realtime.ts.
import type { Processor } from './eventRouter';
import type { EventName } from './events';

export const PROCESSOR_EVENTS = [
  [
    'messageProc',
    [
      'MESSAGE_CREATE',
      'MESSAGE_UPDATE',
      'MESSAGE_DELETE',
      'MESSAGE_DELETE_BULK',
      'MESSAGE_ACK',
      'MESSAGE_EMBEDS_UPDATE',
      'MESSAGE_REACTION_ADD',
      'MESSAGE_REACTION_REMOVE',
      'MESSAGE_REACTION_REMOVE_ALL',
      'MESSAGE_REACTION_REMOVE_EMOJI',
      'SESSION_FULL_SYNC',
    ],
  ],
  [
    'channelProc',
    [
      'CHANNEL_CREATE',
      'CHANNEL_UPDATE',
      'CHANNEL_DELETE',
      'CHANNEL_REORDER',
      'CHANNEL_PINS_UPDATE',
      'CHANNEL_MEMBER_MOVE',
      'CATEGORY_CREATE',
      'CATEGORY_UPDATE',
      'CATEGORY_DELETE',
      'CATEGORY_REORDER',
    ],
  ],
  [
    'serverProc',
    [
      'SERVER_READY',
      'SERVER_CREATE',
      'SERVER_UPDATE',
      'SERVER_DELETE',
      'SERVER_INVITE_CREATE',
      'SERVER_MEMBER_ADD',
      'SERVER_MEMBER_REMOVE',
      'SERVER_MEMBER_UPDATE',
      'SERVER_MEMBER_NICKNAME_UPDATE',
      'SERVER_MEMBER_SERVER_TAG_UPDATE',
      'SERVER_MEMBER_AVATAR_UPDATE',
      'SERVER_MEMBER_KICK',
      'SERVER_MEMBER_BAN',
      'SERVER_MEMBER_MOVE',
      'SERVER_TAG_DEFINITION_CREATE',
      'SERVER_TAG_DEFINITION_UPDATE',
      'SERVER_TAG_DEFINITION_DELETE',
      'SCREENING_APPROVED',
    ],
  ],
  ['taskProc', ['TASK_CREATE', 'TASK_UPDATE', 'TASK_DELETE']],
  [
    'calendarProc',
    [
      'CALENDAR_EVENT_CREATE',
      'CALENDAR_EVENT_UPDATE',
      'CALENDAR_EVENT_DELETE',
      'CALENDAR_PARTICIPANT_JOIN',
      'CALENDAR_PARTICIPANT_ADD',
      'CALENDAR_PARTICIPANT_LEAVE',
      'CALENDAR_PARTICIPANT_REMOVE',
      'CALENDAR_RSVP_UPDATE',
    ],
  ],
  [
    'friendProc',
    [
      'FRIEND_REQUEST_CREATE',
      'FRIEND_REQUEST_ACCEPT',
      'FRIEND_REQUEST_DECLINE',
      'FRIEND_ADD',
      'FRIEND_REMOVE',
      'DM_CONVERSATION_DELETE',
    ],
  ],
  [
    'callProc',
    [
      'CALL_STARTED',
      'CALL_ENDED',
      'CALL_PARTICIPANT_JOIN',
      'CALL_PARTICIPANT_LEAVE',
      'CALL_PARTICIPANT_UPDATE',
      'CALL_ANSWERED',
      'CALL_IGNORED',
      'CALL_USER_JOIN',
      'CALL_USER_LEAVE',
      'CALL_CHANNEL_END',
      'CALL_STATUS_UPDATE',
      'CALL_END',
    ],
  ],
  [
    'voiceProc',
    [
      'VOICE_STATE_UPDATE',
      'VOICE_STATE_SYNC',
      'CALL_CREATE',
      'CALL_UPDATE',
      'CALL_DELETE',
      'CALL_SYNC',
      'VOICE_SERVER_UPDATE',
      'VOICE_CHANNEL_MOVE',
    ],
  ],
  ['permissionProc', ['PERMISSION_UPDATE']],
  ['readyProc', ['SESSION_READY']],
  ['presenceProc', ['PRESENCE_UPDATE']],
  ['notificationProc', ['PUSH_NOTIFICATION', 'NOTIFICATION_CREATE']],
  ['countProc', ['UNREAD_COUNT_UPDATE', 'UNREAD_COUNT_BATCH']],
  ['typingProc', ['TYPING_START', 'TYPING_STOP', 'DM_TYPING_START', 'DM_TYPING_STOP']],
  [
    'threadProc',
    [
      'THREAD_CREATE',
      'THREAD_UPDATE',
      'THREAD_DELETE',
      'THREAD_REPLY_CREATE',
      'THREAD_REPLY_UPDATE',
      'THREAD_REPLY_DELETE',
    ],
  ],
  ['userProc', ['USER_UPDATE', 'USER_NOTE_UPDATE', 'SESSION_REVOKED']],
  [
    'MemberProc',
    ['SERVER_MEMBERS_CHUNK', 'MEMBER_LIST_DATA', 'MEMBER_LIST_UPDATE', 'PRESENCE_UPDATE'],
  ],
  ['reconnectProc', ['SOCKET_RECONNECTED']],
  ['appUpdateProc', ['APP_UPDATE_STARTED', 'APP_UPDATE_STOPPED', 'APP_UPDATE_COMPLETED']],
] as const satisfies readonly (readonly [string, readonly string[]])[];

export type ProcessorName = (typeof PROCESSOR_EVENTS)[number][0];

/** One processor: a handler for each of its events. */
export type ProcessorTable = Partial<Record<EventName, Processor>>;
