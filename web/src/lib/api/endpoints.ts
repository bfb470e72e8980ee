// Addresses of every REST operation, built on the REST base; callers never write a host.
// Each argument is inserted as one encoded path segment (ids are never spliced in raw).
import { config } from '../config';
import { pathSegment as seg } from '../paths';

export const API_BACKEND = config.apiBackend;
/** Public address of the web client; invite links are APP_URL + "/invite/" + code. */
export const APP_URL = config.appUrl;
/** Public preview site of servers. */
export const PREVIEW_URL = config.previewUrl;

export const API_ENDPOINTS = Object.freeze({
  // Base
  BASE_URL: API_BACKEND,
  BACKEND_URL: API_BACKEND,
  // Authentication
  AUTH: `${API_BACKEND}/auth`,
  AUTH_REGISTER: `${API_BACKEND}/api/auth/register`,
  AUTH_LOGIN: `${API_BACKEND}/api/auth/login`,
  AUTH_LOGOUT: `${API_BACKEND}/api/auth/logout`,
  AUTH_LOGOUT_ALL: `${API_BACKEND}/api/auth/logout-all`,
  AUTH_REFRESH: `${API_BACKEND}/api/auth/refresh`,
  AUTH_SESSIONS: `${API_BACKEND}/api/auth/sessions`,
  AUTH_SESSION: (sessionId: string) => `${API_BACKEND}/api/auth/sessions/${seg(sessionId)}`,
  AUTH_FORGOT_PASSWORD: `${API_BACKEND}/api/auth/forgot-password`,
  AUTH_RESET_PASSWORD: `${API_BACKEND}/api/auth/reset-password`,
  AUTH_CHANGE_PASSWORD: `${API_BACKEND}/api/auth/change-password`,
  AUTH_VERIFY_EMAIL: `${API_BACKEND}/api/auth/verify-email`,
  AUTH_RESEND_VERIFICATION: `${API_BACKEND}/api/auth/resend-verification`,
  AUTH_TOTP_STATUS: `${API_BACKEND}/api/auth/totp/status`,
  AUTH_TOTP_ENROLL: `${API_BACKEND}/api/auth/totp/enroll`,
  AUTH_TOTP_CONFIRM: `${API_BACKEND}/api/auth/totp/confirm`,
  AUTH_TOTP_DISABLE: `${API_BACKEND}/api/auth/totp/disable`,
  AUTH_TOTP_RECOVERY_REGEN: `${API_BACKEND}/api/auth/totp/recovery/regenerate`,
  AUTH_COMPLETE_ONBOARDING: `${API_BACKEND}/api/auth/complete-onboarding`,
  AUTH_STATUS: `${API_BACKEND}/api/auth/status`,
  AUTH_DELETE_ACCOUNT: `${API_BACKEND}/api/users/me/delete`,
  AUTH_RESTORE_ACCOUNT: `${API_BACKEND}/api/users/me/restore`,
  AUTH_DELETION_STATUS: `${API_BACKEND}/api/users/me/deletion-status`,
  // Flat operations of the first API generation
  CHECK_USERNAME: `${API_BACKEND}/check_username`,
  USER_PROFILE: `${API_BACKEND}/get_profile`,
  USER_UPDATE_PROFILE: `${API_BACKEND}/update_profile`,
  USER_UPDATE_PASSWORD: `${API_BACKEND}/user/update-password`,
  CREATE_SERVER: `${API_BACKEND}/create_server`,
  UPDATE_SERVER: `${API_BACKEND}/update_server`,
  DELETE_SERVER: `${API_BACKEND}/delete_server`,
  JOIN_SERVER_BY_INVITE: `${API_BACKEND}/join_server_by_invite`,
  GET_SERVER_BY_INVITE: `${API_BACKEND}/get_server_by_invite`,
  LEAVE_SERVER: `${API_BACKEND}/leave_server`,
  CREATE_CHANNEL: `${API_BACKEND}/create_channel`,
  UPDATE_CHANNEL: `${API_BACKEND}/update_channel`,
  DELETE_CHANNEL: `${API_BACKEND}/delete_channel`,
  REMOVE_MEMBER: `${API_BACKEND}/remove_member`,
  BAN_MEMBER: `${API_BACKEND}/ban_member`,
  UNBAN_MEMBER: `${API_BACKEND}/unban_member`,
  MOVE_MEMBER: `${API_BACKEND}/move_member`,
  MAKE_ADMIN: `${API_BACKEND}/make_admin`,
  REMOVE_ADMIN: `${API_BACKEND}/remove_admin`,
  GET_INVITE_CODE: `${API_BACKEND}/get_invite_code`,
  REFRESH_INVITE_CODE: `${API_BACKEND}/refresh_invite_code`,
  SEND_MESSAGE: `${API_BACKEND}/send_message`,
  UPDATE_MESSAGE: `${API_BACKEND}/update_message`,
  DELETE_MESSAGE: `${API_BACKEND}/delete_message`,
  MESSAGE_REACT: `${API_BACKEND}/message_react`,
  MESSAGE_REACTIONS: `${API_BACKEND}/message_reactions`,
  CREATE_USER: `${API_BACKEND}/create_user`,
  DISCOVER_SERVERS: `${API_BACKEND}/discover/servers`,
  // Server structure
  SERVER_CATEGORIES: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/categories`,
  CREATE_CATEGORY: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/categories`,
  UPDATE_CATEGORY: (serverId: string, categoryId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/categories/${seg(categoryId)}`,
  DELETE_CATEGORY: (serverId: string, categoryId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/categories/${seg(categoryId)}`,
  REORDER_CHANNELS: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/channels/reorder`,
  REORDER_CATEGORIES: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/categories/reorder`,
  CHANNEL_PERMISSIONS: `${API_BACKEND}/channels`,
  SERVER_ROLES: `${API_BACKEND}/servers`,
  SERVER_MEMBERS: `${API_BACKEND}/servers`,
  SERVER_CHANNELS: `${API_BACKEND}/servers`,
  SERVER_MEMBERS_CACHED: `${API_BACKEND}/api/servers`,
  SERVER_MEMBERS_CACHE_CLEAR: `${API_BACKEND}/api/servers`,
  SERVER_CUSTOMIZATION: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/customization`,
  UPDATE_MEMBER_NICKNAME: (serverId: string, userId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/members/${seg(userId)}/nickname`,
  UPDATE_MEMBER_SERVER_TAG: (serverId: string, userId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/members/${seg(userId)}/server-tag`,
  SERVER_TAGS: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/tags`,
  SERVER_TAG: (serverId: string, tagId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/tags/${seg(tagId)}`,
  SET_MEMBER_TAG: (serverId: string, userId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/members/${seg(userId)}/tag`,
  CLEAR_MEMBER_TAG: (serverId: string, userId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/members/${seg(userId)}/tag`,
  CLEAR_MEMBER_AVATAR: (serverId: string, userId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/members/${seg(userId)}/server-avatar`,
  WEBHOOKS: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/webhooks`,
  WEBHOOK: (serverId: string, webhookId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/webhooks/${seg(webhookId)}`,
  SERVER_EMOJIS: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/emojis`,
  SERVER_EMOJI_DELETE: (serverId: string, emojiId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/emojis/${seg(emojiId)}`,
  SERVER_STICKERS: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/stickers`,
  SERVER_STICKER_DELETE: (serverId: string, stickerId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/stickers/${seg(stickerId)}`,
  // Moderation
  REPORTS_USER: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/reports/user`,
  REPORTS_MESSAGE: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/reports/message`,
  REPORTS_LIST: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/reports`,
  REPORTS_SINGLE: (serverId: string, reportId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/reports/${seg(reportId)}`,
  REPORTS_RESOLVE: (serverId: string, reportId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/reports/${seg(reportId)}/resolve`,
  PLATFORM_REPORT_USER: `${API_BACKEND}/api/reports/user`,
  AUTOMOD_CONFIG: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/automod`,
  AUTOMOD_LOGS: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/automod/logs`,
  AUDIT_LOG: (serverId: string) => `${API_BACKEND}/api/servers/${seg(serverId)}/audit-log`,
  SERVER_SCREENING_STATUS: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/screening-status`,
  SERVER_ACCEPT_SCREENING: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/accept-screening`,
  SERVER_SCREENING_BULK_STATUS: `${API_BACKEND}/api/servers/screening/bulk-status`,
  SERVER_SCREENING_APPROVE: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/screening/approve`,
  SERVER_SCREENING_PENDING: (serverId: string) =>
    `${API_BACKEND}/api/servers/${seg(serverId)}/screening/pending`,
  CHANNEL_ACCEPT_TERMS: (channelId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/accept-terms`,
  CHANNEL_ACCEPTANCE: (channelId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/acceptance`,
  CHANNEL_BULK_ACCEPTANCE: `${API_BACKEND}/api/channels/bulk-acceptance`,
  // Messages
  CHANNEL_MESSAGES_CACHED: `${API_BACKEND}/api/messages`,
  DM_MESSAGES_CACHED: `${API_BACKEND}/api/dm`,
  DM_CONVERSATIONS: `${API_BACKEND}/api/dm/conversations`,
  DM_DELETE_CONVERSATION: (userId: string) => `${API_BACKEND}/api/dm/${seg(userId)}/conversation`,
  BATCH_REACTIONS: `${API_BACKEND}/api/reactions/batch`,
  MARK_READ: `${API_BACKEND}/api/unread/mark-read`,
  UNREAD_ACK: `${API_BACKEND}/api/unread/ack`,
  CHANNEL_PINS: (channelId: string) => `${API_BACKEND}/api/channels/${seg(channelId)}/pins`,
  CHANNEL_PIN: (channelId: string, messageId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/pins/${seg(messageId)}`,
  MESSAGE_FORWARD: (channelId: string, messageId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/messages/${seg(messageId)}/forward`,
  CHANNEL_MESSAGES_BULK: (channelId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/messages/bulk`,
  REACTION_CLEAR_ALL: (channelId: string, messageId: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/messages/${seg(messageId)}/reactions`,
  REACTION_CLEAR_EMOJI: (channelId: string, messageId: string, emoji: string) =>
    `${API_BACKEND}/api/channels/${seg(channelId)}/messages/${seg(messageId)}/reactions/${seg(emoji)}`,
  SEARCH_MESSAGES: `${API_BACKEND}/api/search/messages`,
  SEARCH_DM: `${API_BACKEND}/api/search/dm`,
  SEARCH_GLOBAL: `${API_BACKEND}/api/search/global`,
  SAVED_MESSAGES: `${API_BACKEND}/api/users/saved-messages`,
  SAVED_MESSAGE: (messageId: string) => `${API_BACKEND}/api/users/saved-messages/${seg(messageId)}`,
  EMBEDS_UNFURL: `${API_BACKEND}/api/embeds/unfurl`,
  // Friends and users
  FRIENDS_LIST: `${API_BACKEND}/friends/list`,
  FRIENDS_ADD: `${API_BACKEND}/friends/add`,
  FRIENDS_REMOVE: `${API_BACKEND}/friends/remove`,
  FRIENDS_BLOCK: `${API_BACKEND}/friends/block`,
  FRIENDS_UNBLOCK: `${API_BACKEND}/friends/unblock`,
  FRIENDS_BLOCKED_LIST: `${API_BACKEND}/friends/blocked`,
  FRIENDS_REQUESTS: `${API_BACKEND}/friends/requests`,
  FRIENDS_REQUESTS_ACCEPT: `${API_BACKEND}/friends/requests/accept`,
  FRIENDS_REQUESTS_REJECT: `${API_BACKEND}/friends/requests/reject`,
  FRIENDS_REQUESTS_CANCEL: `${API_BACKEND}/friends/requests/cancel`,
  FRIENDS_SENT_REQUESTS: `${API_BACKEND}/friends/sent-requests`,
  FRIENDS_SEARCH: `${API_BACKEND}/friends/search`,
  FRIENDS_STATUS: `${API_BACKEND}/friends/status`,
  FRIENDS_MUTUAL: `${API_BACKEND}/friends/mutual`,
  FRIENDS_MUTUAL_SERVERS: `${API_BACKEND}/friends/mutual-servers`,
  UPDATE_FRIEND_NICKNAME: (userId: string) => `${API_BACKEND}/friends/${seg(userId)}/nickname`,
  FRIENDS_ONLINE: `${API_BACKEND}/api/users/friends/online`,
  USER_PERMISSIONS: `${API_BACKEND}/user/permissions`,
  USER_PERMISSIONS_BULK: `${API_BACKEND}/user/permissions/bulk`,
  USER_CORE_DATA: `${API_BACKEND}/user/core-data`,
  USER_SERVER_FULL_DATA: (serverId: string) =>
    `${API_BACKEND}/user/server/${seg(serverId)}/full-data`,
  USER_CUSTOM_STATUS: `${API_BACKEND}/api/users/status/custom`,
  USER_NOTE: (userId: string) => `${API_BACKEND}/api/users/notes/${seg(userId)}`,
  // Calendar and tasks
  CALENDAR: `${API_BACKEND}/calendar`,
  CALENDAR_LIST: `${API_BACKEND}/calendar/list`,
  CALENDAR_CREATE: `${API_BACKEND}/calendar/create`,
  CALENDAR_UPDATE: `${API_BACKEND}/calendar/update`,
  CALENDAR_DELETE: `${API_BACKEND}/calendar/delete`,
  CALENDAR_GET: (eventId: string) => `${API_BACKEND}/calendar/${seg(eventId)}`,
  CALENDAR_JOIN: (eventId: string) => `${API_BACKEND}/calendar/${seg(eventId)}/join`,
  CALENDAR_LEAVE: (eventId: string) => `${API_BACKEND}/calendar/${seg(eventId)}/leave`,
  CALENDAR_PARTICIPANTS: (eventId: string) =>
    `${API_BACKEND}/calendar/${seg(eventId)}/participants`,
  CALENDAR_ADD_PARTICIPANT: (eventId: string) =>
    `${API_BACKEND}/calendar/${seg(eventId)}/participants/add`,
  CALENDAR_REMOVE_PARTICIPANT: (eventId: string) =>
    `${API_BACKEND}/calendar/${seg(eventId)}/participants/remove`,
  CALENDAR_RSVP: (eventId: string) => `${API_BACKEND}/calendar/${seg(eventId)}/rsvp`,
  TASKS_CREATE: `${API_BACKEND}/tasks/create`,
  TASKS_UPDATE: `${API_BACKEND}/tasks/update`,
  TASKS_DELETE: `${API_BACKEND}/tasks/delete`,
  TASKS_CACHED: `${API_BACKEND}/api/tasks`,
  // Calls
  CALLS_V2: `${API_BACKEND}/api/calls-v2`,
  CALLS_V2_JOIN: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/join`,
  CALLS_V2_LEAVE: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/leave`,
  CALLS_V2_DECLINE: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/decline`,
  CALLS_V2_IGNORE: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/ignore`,
  CALLS_V2_CANCEL: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/cancel`,
  CALLS_V2_END: (callId: string) => `${API_BACKEND}/api/calls-v2/${seg(callId)}/end`,
  CALLS_V2_PARTICIPANT_STATUS: (callId: string) =>
    `${API_BACKEND}/api/calls-v2/${seg(callId)}/participant-status`,
  CALLS_V2_PARTICIPANTS: (callId: string) =>
    `${API_BACKEND}/api/calls-v2/${seg(callId)}/participants`,
  CALLS_V2_ACTIVE: `${API_BACKEND}/api/calls-v2/active`,
  CALLS_V2_SERVER_ACTIVE: (serverId: string) =>
    `${API_BACKEND}/api/calls-v2/server/${seg(serverId)}/active-calls`,
  CALLS_V2_CHANNEL: (channelId: string) => `${API_BACKEND}/api/calls-v2/channel/${seg(channelId)}`,
  CALLS_V2_CHANNEL_PARTICIPANTS: (channelId: string) =>
    `${API_BACKEND}/api/calls-v2/channel/${seg(channelId)}/participants`,
  CALLS_V2_DM: (userId: string) => `${API_BACKEND}/api/calls-v2/dm/${seg(userId)}`,
  CALLS_V2_DM_HISTORY: (userId: string) => `${API_BACKEND}/api/calls-v2/dm/history/${seg(userId)}`,
  // Notifications and push
  ADMIN_NOTIFICATIONS: `${API_BACKEND}/api/admin/notifications`,
  NOTIFICATIONS: `${API_BACKEND}/api/notifications`,
  NOTIFICATIONS_READ: `${API_BACKEND}/api/notifications`,
  NOTIFICATIONS_DELETE: `${API_BACKEND}/api/notifications`,
  NOTIFICATIONS_UNREAD_COUNT: `${API_BACKEND}/api/notifications/unread-count`,
  NOTIFICATIONS_READ_ALL: `${API_BACKEND}/api/notifications/read-all`,
  NOTIFICATIONS_PREFERENCES: `${API_BACKEND}/api/notifications/preferences`,
  NOTIFICATIONS_SERVER_MUTE: (serverId: string) =>
    `${API_BACKEND}/api/notifications/server/${seg(serverId)}/mute`,
  NOTIFICATIONS_CHANNEL_MUTE: (channelId: string) =>
    `${API_BACKEND}/api/notifications/channel/${seg(channelId)}/mute`,
  WEB_PUSH_VAPID_KEY: `${API_BACKEND}/api/push/vapid-public-key`,
  WEB_PUSH_SUBSCRIBE: `${API_BACKEND}/api/push/subscribe`,
  WEB_PUSH_UNSUBSCRIBE: (subscriptionId: string) =>
    `${API_BACKEND}/api/push/subscribe/${seg(subscriptionId)}`,
  WEB_PUSH_LIST: `${API_BACKEND}/api/push/subscriptions`,
  // Bots and OAuth2
  BOTS_DISCOVER: `${API_BACKEND}/v1/bots/discover`,
  BOTS_SERVER_LIST: `${API_BACKEND}/v1/bots`,
  BOTS_AVAILABLE: `${API_BACKEND}/v1/bots`,
  BOTS_INVITE: `${API_BACKEND}/v1/bots/invite`,
  BOTS_REVOKE: `${API_BACKEND}/v1/bots/revoke`,
  OAUTH2_CLIENTS: `${API_BACKEND}/oauth2/clients`,
  OAUTH2_CLIENT_BY_ID: (clientId: string) => `${API_BACKEND}/oauth2/clients/${seg(clientId)}`,
  OAUTH2_TOKEN: `${API_BACKEND}/oauth2/token`,
  OAUTH2_AUTHORIZE: `${API_BACKEND}/oauth2/authorize`,
  OAUTH2_USERINFO: `${API_BACKEND}/oauth2/userinfo`,
  OAUTH2_INTROSPECT: `${API_BACKEND}/oauth2/introspect`,
  OAUTH2_REVOKE: `${API_BACKEND}/oauth2/revoke`,
  // Files
  FILES_UPLOAD_AVATAR: `${API_BACKEND}/files/upload/avatar`,
  FILES_UPLOAD_BANNER: `${API_BACKEND}/files/upload/banner`,
  FILES_UPLOAD_PROFILE_EFFECT: `${API_BACKEND}/files/upload/profile-effect`,
  FILES_UPLOAD_SERVER_ICON: (serverId: string) =>
    `${API_BACKEND}/files/upload/server-icon/${seg(serverId)}`,
  FILES_UPLOAD_SERVER_BANNER: (serverId: string) =>
    `${API_BACKEND}/files/upload/server-banner/${seg(serverId)}`,
  FILES_UPLOAD_CHANNEL: (serverId: string, channelId: string) =>
    `${API_BACKEND}/files/upload/channel/${seg(serverId)}/${seg(channelId)}`,
  FILES_UPLOAD_DM: (userId: string) => `${API_BACKEND}/files/upload/dm/${seg(userId)}`,
  UPLOAD_SERVER_TAG_ICON: (serverId: string, tagId: string) =>
    `${API_BACKEND}/files/upload/server-tag-icon/${seg(serverId)}/${seg(tagId)}`,
  UPLOAD_MEMBER_AVATAR: (serverId: string) =>
    `${API_BACKEND}/files/upload/member-avatar/${seg(serverId)}`,
  // GIFs and stickers
  TENOR_SEARCH: `${API_BACKEND}/api/tenor/search`,
  TENOR_FEATURED: `${API_BACKEND}/api/tenor/featured`,
  TENOR_TRENDING: `${API_BACKEND}/api/tenor/trending`,
  TENOR_CATEGORIES: `${API_BACKEND}/api/tenor/categories`,
  TENOR_SHARE: `${API_BACKEND}/api/tenor/share`,
  GIPHY_STICKERS_TRENDING: `${API_BACKEND}/api/stickers/giphy/trending`,
  GIPHY_STICKERS_SEARCH: `${API_BACKEND}/api/stickers/giphy/search`,
  // Personal settings
  KEYBINDS: `${API_BACKEND}/api/keybinds`,
  THEMES_MINE: `${API_BACKEND}/api/themes/mine`,
  THEMES_CREATE: `${API_BACKEND}/api/themes`,
  THEMES_UPDATE: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}`,
  THEMES_DELETE: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}`,
  THEMES_PUBLISH: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}/publish`,
  THEMES_UNPUBLISH: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}/unpublish`,
  THEMES_BROWSE: `${API_BACKEND}/api/themes/browse`,
  THEMES_BROWSE_SINGLE: (themeId: string) => `${API_BACKEND}/api/themes/browse/${seg(themeId)}`,
  THEMES_VOTE: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}/vote`,
  THEMES_VOTE_STATUS: (themeId: string) => `${API_BACKEND}/api/themes/${seg(themeId)}/vote-status`,
  THEMES_TOP: `${API_BACKEND}/api/themes/top`,
  LANGUAGE_PACKS_MINE: `${API_BACKEND}/api/language-packs/mine`,
  LANGUAGE_PACKS_CREATE: `${API_BACKEND}/api/language-packs`,
  LANGUAGE_PACKS_UPDATE: (packId: string) => `${API_BACKEND}/api/language-packs/${seg(packId)}`,
  LANGUAGE_PACKS_DELETE: (packId: string) => `${API_BACKEND}/api/language-packs/${seg(packId)}`,
  LANGUAGE_PACKS_SUBMIT: (packId: string) =>
    `${API_BACKEND}/api/language-packs/${seg(packId)}/submit`,
  LANGUAGE_PACKS_REOPEN: (packId: string) =>
    `${API_BACKEND}/api/language-packs/${seg(packId)}/reopen`,
  LANGUAGE_PACKS_BROWSE: `${API_BACKEND}/api/language-packs/browse`,
  LANGUAGE_PACKS_BROWSE_SINGLE: (packId: string) =>
    `${API_BACKEND}/api/language-packs/browse/${seg(packId)}`,
  LANGUAGE_PACKS_CATALOG: (packId: string) =>
    `${API_BACKEND}/api/language-packs/browse/${seg(packId)}/catalog`,
  LANGUAGE_PACKS_CATALOG_OWNER: (packId: string) =>
    `${API_BACKEND}/api/language-packs/${seg(packId)}/catalog`,
  LANGUAGE_PACKS_VOTE: (packId: string) => `${API_BACKEND}/api/language-packs/${seg(packId)}/vote`,
  LANGUAGE_PACKS_VOTE_STATUS: (packId: string) =>
    `${API_BACKEND}/api/language-packs/${seg(packId)}/vote-status`,
  LANGUAGE_PACKS_APPLY: (packId: string) =>
    `${API_BACKEND}/api/language-packs/${seg(packId)}/apply`,
  LANGUAGE_PACKS_ACTIVE: `${API_BACKEND}/api/language-packs/active`,
});
