// Realtime processors of the server events. Each logs its failures and never throws.
import { t } from '@lingui/core/macro';
import { ref } from 'valtio';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { pathSegment } from '../../lib/paths';
import { normaliseServer } from '../../lib/records/normalise';
import type {
  Channel,
  Member,
  MemberListItem,
  OwnMemberData,
  Server,
} from '../../lib/records/types';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import {
  guardedProcessor,
  type EventPayload,
  type Handler,
  type ProcessorTable,
} from '../../realtime/processors';
import { PERMISSIONS_QUERY_ROOT } from '../permissions';
import { removeServerLocally } from './actions';
import { app } from '../../lib/appPort';
import { ports, type TagFields } from './ports';
import { bulkScreeningCheck, hydrateServerEntry } from './hydration';
import {
  own,
  ownDeletedServers,
  serverPendingNonces,
  serverStoreState as state,
  setServerChannels,
} from './state';
import type { Raw } from '../../lib/guards';
import type { SchemaEventName } from '../../lib/records/eventSchemas';
import { replaceWhere } from '../../lib/lists';

const logger = createLogger('serverProc');

export const SERVERS_QUERY_ROOT = 'servers';

function invalidate(ctx: RouterContext, root: string): void {
  void ctx.queryClient?.invalidateQueries({ queryKey: [root] });
}

/** Wraps a handler so a failure is logged and never reaches the router. */
function guarded<E extends SchemaEventName>(event: E, handler: Handler<E>): Processor {
  return guardedProcessor(event, handler, (error) => logger.error(`${event} failed:`, error));
}

/** The schemas of the events that name a server ask for one of these ids. */
function serverIdOf(payload: { serverId?: string; server_id?: string; id?: string }): string {
  return payload.serverId || payload.server_id || payload.id || '';
}

function removeAsMember(serverId: string, title: string, message: string): void {
  removeServerLocally(serverId, true);
  app().showError(title, message);
}

function serverUpdate(payload: EventPayload<'SERVER_UPDATE'>, ctx: RouterContext): void {
  invalidate(ctx, SERVERS_QUERY_ROOT);
  if (serverPendingNonces.consume(payload.nonce)) return;
  const serverId = serverIdOf(payload);
  if (ownDeletedServers.has(serverId)) return;
  const { nonce: _nonce, _seq, ...fields } = payload;
  const members = fields.members;
  if (members && ctx.userId !== '' && !members.includes(ctx.userId)) {
    const known = state.servers.find((server) => server.id === serverId);
    if (!known) return;
    const wasCurrent = state.currentServer?.id === serverId;
    removeServerLocally(serverId, true);
    if (wasCurrent) {
      const name = known.name;
      app().showError(t`Server Removal`, t`You have been removed from the server: ${name}`);
    }
    return;
  }
  const changes = { ...fields, id: serverId } as Partial<Server>;
  if (state.servers.some((server) => server.id === serverId)) {
    state.servers = state.servers.map((server) =>
      server.id === serverId ? { ...server, ...changes } : server,
    );
  } else {
    state.servers = [...state.servers, normaliseServer(changes)];
  }
  if (state.currentServer?.id === serverId) {
    state.currentServer = { ...state.currentServer, ...changes };
  }
}

function serverDelete(payload: EventPayload<'SERVER_DELETE'>, ctx: RouterContext): void {
  invalidate(ctx, SERVERS_QUERY_ROOT);
  // The own echo is consumed and still applied: removing is idempotent, and whatever re-added the
  // server in the meantime (a hydration, say) must not keep it.
  serverPendingNonces.consume(payload.nonce);
  removeServerLocally(serverIdOf(payload), true);
}

function ownRemoval(kind: 'kicked' | 'banned'): Handler<'SERVER_MEMBER_KICK' | 'SERVER_MEMBER_BAN'> {
  return (payload, ctx) => {
    invalidate(ctx, SERVERS_QUERY_ROOT);
    const serverId = serverIdOf(payload);
    if (ctx.userId === '' || payload.userId !== ctx.userId) return;
    const known = state.servers.find((server) => server.id === serverId);
    const name = payload.serverName || known?.name || '';
    const message = kind === 'kicked' ? t`You have been kicked from ${name}` : t`You have been banned from ${name}`;
    removeAsMember(serverId, t`Server Access Removed`, message);
  };
}

function withMember<T extends Member | MemberListItem>(
  list: T[],
  userId: string,
  change: (entry: T) => T,
): T[] {
  return replaceWhere(list, (entry) => entry.id === userId || (entry as Member).userId === userId, change);
}

function updateCurrentMembers(serverId: string, userId: string, fields: Raw): void {
  if (state.currentServer?.id !== serverId) return;
  const change = <T>(entry: T): T => ({ ...entry, ...fields });
  // Kept out of the proxy as the member processor keeps them: a list of 10,000 members would
  // otherwise get a proxy per member on every change.
  state.serverMembers = ref(withMember(state.serverMembers, userId, change));
  state.filteredMembers = ref(withMember(state.filteredMembers, userId, change));
  state.memberListItems = ref(
    withMember(state.memberListItems, userId, (entry) => (entry.type === 'member' ? change(entry) : entry)),
  );
}

function updateOwnMember(serverId: string, change: (old: OwnMemberData) => OwnMemberData): void {
  const next = change(own(state.myMemberData, serverId) ?? {});
  state.myMemberData = { ...state.myMemberData, [serverId]: next };
}

function nicknameUpdate(payload: EventPayload<'SERVER_MEMBER_NICKNAME_UPDATE'>, ctx: RouterContext): void {
  const { serverId, userId } = payload;
  const nickname = payload.nickname ?? '';
  if (userId === ctx.userId) {
    updateOwnMember(serverId, (old) => {
      const { nickname: _old, ...rest } = old;
      return nickname === '' ? rest : { ...rest, nickname };
    });
  }
  updateCurrentMembers(serverId, userId, { nickname });
  const { messages, calls } = ports();
  messages.updateSenderFields(serverId, userId, (message) => ({
    senderName: nickname || message.authorName || message.senderName,
  }));
  calls.setVoiceNickname(serverId, userId, nickname);
}

function tagUpdate(payload: EventPayload<'SERVER_MEMBER_SERVER_TAG_UPDATE'>, ctx: RouterContext): void {
  const { serverId, userId } = payload;
  const tag: TagFields = {
    serverTag: payload.serverTag ?? '',
    serverTagColor: payload.serverTagColor ?? '',
    serverTagEmoji: payload.serverTagEmoji ?? '',
  };
  if (userId === ctx.userId) updateOwnMember(serverId, (old) => ({ ...old, ...tag }));
  updateCurrentMembers(serverId, userId, { ...tag });
  ports().messages.updateSenderFields(serverId, userId, () => ({
    senderServerTag: tag.serverTag || null,
    senderServerTagColor: tag.serverTagColor || null,
    senderServerTagEmoji: tag.serverTagEmoji || null,
  }));
}

function avatarUpdate(payload: EventPayload<'SERVER_MEMBER_AVATAR_UPDATE'>, ctx: RouterContext): void {
  const { serverId, userId } = payload;
  const avatarUrl = payload.avatarUrl ?? '';
  if (userId === ctx.userId) {
    updateOwnMember(serverId, (old) => ({ ...old, avatarUrl: avatarUrl || null }));
  }
  // A cleared server avatar falls back to the user's own, which the member entry keeps.
  updateCurrentMembers(
    serverId,
    userId,
    avatarUrl === '' ? { serverAvatar: '' } : { avatarUrl, serverAvatar: avatarUrl },
  );
  if (avatarUrl !== '') {
    ports().messages.updateSenderFields(serverId, userId, () => ({ senderAvatar: avatarUrl }));
  }
}

function touchChannels(serverId: string, channelIds: string[], now: number): void {
  const list = own(state.serverChannels, serverId);
  if (!list) return;
  const touched = list.map((channel) =>
    channelIds.includes(channel.id) ? { ...channel, _lastUpdate: now } : channel,
  );
  setServerChannels({ ...state.serverChannels, [serverId]: touched });
  if (state.currentServer?.id === serverId) state.channels = touched;
}

function memberMove(payload: EventPayload<'SERVER_MEMBER_MOVE'>, ctx: RouterContext): void {
  const serverId = payload.serverId || state.currentServer?.id || '';
  const { toChannelId = '', fromChannelId = '', toCallId = '' } = payload;
  const { calls } = ports();
  const call = calls.currentCall();
  const alreadyThere =
    !!call && ((toCallId !== '' && call.callId === toCallId) || call.channelId === toChannelId);
  // Without the call state there is no call to move.
  if (
    call !== undefined &&
    !alreadyThere &&
    ctx.userId !== '' &&
    payload.userId === ctx.userId &&
    toChannelId !== '' &&
    serverId !== ''
  ) {
    const target = (own(state.serverChannels, serverId) ?? []).find(
      (channel: Channel) => channel.id === toChannelId,
    );
    calls.leaveCall();
    app().navigateTo(`/servers/${pathSegment(serverId)}/channels/${pathSegment(toChannelId)}`);
    const channelName = payload.toChannelName || t`another channel`;
    app().showSuccess(t`You were moved to ${channelName} by an admin`);
    if (target && (target.type === 'voice' || target.type === 'video')) {
      calls.joinChannelCall(target);
    }
  }
  if (serverId !== '') touchChannels(serverId, [fromChannelId, toChannelId], clock.now());
}

type TagDefinitionEvent =
  | 'SERVER_TAG_DEFINITION_CREATE'
  | 'SERVER_TAG_DEFINITION_UPDATE'
  | 'SERVER_TAG_DEFINITION_DELETE';

function tagDefinition(event: TagDefinitionEvent): Processor {
  return guarded(event, (payload) => {
    const targets = ports();
    targets.serverTags.applyTagDefinitionEvent(event, payload);
    if (event !== 'SERVER_TAG_DEFINITION_UPDATE') return;
    const fields: TagFields = {};
    if (payload.name !== undefined) fields.serverTag = payload.name;
    if (payload.color !== undefined) fields.serverTagColor = payload.color;
    if (payload.emoji !== undefined) fields.serverTagEmoji = payload.emoji;
    targets.messages.updateSenderTag(payload.serverId, payload.tagId, fields);
  });
}

export const serverProc: ProcessorTable = {
  SERVER_READY: guarded('SERVER_READY', ({ serverId, serverEntry }) => {
    if (ownDeletedServers.has(serverId)) return;
    hydrateServerEntry(serverId, serverEntry);
    bulkScreeningCheck([serverId]);
  }),
  SERVER_CREATE: guarded('SERVER_CREATE', (_payload, ctx) => invalidate(ctx, SERVERS_QUERY_ROOT)),
  SERVER_UPDATE: guarded('SERVER_UPDATE', serverUpdate),
  SERVER_DELETE: guarded('SERVER_DELETE', serverDelete),
  SERVER_INVITE_CREATE: guarded('SERVER_INVITE_CREATE', (payload) =>
    logger.log('Invite created:', payload),
  ),
  SERVER_MEMBER_ADD: guarded('SERVER_MEMBER_ADD', (_payload, ctx) => {
    invalidate(ctx, PERMISSIONS_QUERY_ROOT);
    invalidate(ctx, SERVERS_QUERY_ROOT);
  }),
  SERVER_MEMBER_REMOVE: guarded('SERVER_MEMBER_REMOVE', (_payload, ctx) => {
    invalidate(ctx, PERMISSIONS_QUERY_ROOT);
    invalidate(ctx, SERVERS_QUERY_ROOT);
  }),
  SERVER_MEMBER_UPDATE: guarded('SERVER_MEMBER_UPDATE', (_payload, ctx) =>
    invalidate(ctx, PERMISSIONS_QUERY_ROOT),
  ),
  SERVER_MEMBER_NICKNAME_UPDATE: guarded('SERVER_MEMBER_NICKNAME_UPDATE', nicknameUpdate),
  SERVER_MEMBER_SERVER_TAG_UPDATE: guarded('SERVER_MEMBER_SERVER_TAG_UPDATE', tagUpdate),
  SERVER_MEMBER_AVATAR_UPDATE: guarded('SERVER_MEMBER_AVATAR_UPDATE', avatarUpdate),
  SERVER_MEMBER_KICK: guarded('SERVER_MEMBER_KICK', ownRemoval('kicked')),
  SERVER_MEMBER_BAN: guarded('SERVER_MEMBER_BAN', ownRemoval('banned')),
  SERVER_MEMBER_MOVE: guarded('SERVER_MEMBER_MOVE', memberMove),
  SERVER_TAG_DEFINITION_CREATE: tagDefinition('SERVER_TAG_DEFINITION_CREATE'),
  SERVER_TAG_DEFINITION_UPDATE: tagDefinition('SERVER_TAG_DEFINITION_UPDATE'),
  SERVER_TAG_DEFINITION_DELETE: tagDefinition('SERVER_TAG_DEFINITION_DELETE'),
  SCREENING_APPROVED: guarded('SCREENING_APPROVED', ({ serverId, userId }, ctx) => {
    ports().screening.screeningApproved(serverId, userId, userId === ctx.userId);
  }),
};
