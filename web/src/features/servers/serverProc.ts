// Realtime processors of the server events. Each logs its failures and never throws.
import { t } from '@lingui/core/macro';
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
import type { ProcessorTable } from '../../realtime/processors';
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
import { isRecord, text, type Raw } from '../../lib/guards';

const logger = createLogger('serverProc');

export const SERVERS_QUERY_ROOT = 'servers';

function invalidate(ctx: RouterContext, root: string): void {
  void ctx.queryClient?.invalidateQueries({ queryKey: [root] });
}

/** Wraps a handler so a failure is logged and never reaches the router. */
function guarded(event: string, handler: (payload: Raw, ctx: RouterContext) => void): Processor {
  return (payload, ctx) => {
    try {
      handler(isRecord(payload) ? payload : {}, ctx);
    } catch (error) {
      logger.error(`${event} failed:`, error);
    }
  };
}

function serverIdOf(payload: Raw): string {
  return text(payload.serverId) || text(payload.server_id) || text(payload.id);
}

function removeAsMember(serverId: string, title: string, message: string): void {
  removeServerLocally(serverId, true);
  app().showError(title, message);
}

function serverUpdate(payload: Raw, ctx: RouterContext): void {
  invalidate(ctx, SERVERS_QUERY_ROOT);
  if (serverPendingNonces.consume(payload.nonce as string | undefined)) return;
  const serverId = serverIdOf(payload);
  if (serverId === '' || ownDeletedServers.has(serverId)) return;
  const { nonce: _nonce, _seq, ...fields } = payload;
  const members = fields.members;
  if (Array.isArray(members) && ctx.userId !== '' && !members.includes(ctx.userId)) {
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

function serverDelete(payload: Raw, ctx: RouterContext): void {
  invalidate(ctx, SERVERS_QUERY_ROOT);
  // The own echo is consumed and still applied: removing is idempotent, and whatever re-added the
  // server in the meantime (a hydration, say) must not keep it.
  serverPendingNonces.consume(payload.nonce as string | undefined);
  const serverId = serverIdOf(payload);
  if (serverId !== '') removeServerLocally(serverId, true);
}

function ownRemoval(kind: 'kicked' | 'banned'): (payload: Raw, ctx: RouterContext) => void {
  return (payload, ctx) => {
    invalidate(ctx, SERVERS_QUERY_ROOT);
    const serverId = serverIdOf(payload);
    if (ctx.userId === '' || text(payload.userId) !== ctx.userId || serverId === '') return;
    const known = state.servers.find((server) => server.id === serverId);
    const name = text(payload.serverName) || known?.name || '';
    const message = kind === 'kicked' ? t`You have been kicked from ${name}` : t`You have been banned from ${name}`;
    removeAsMember(serverId, t`Server Access Removed`, message);
  };
}

function withMember<T extends Member | MemberListItem>(
  list: T[],
  userId: string,
  change: (entry: T) => T,
): T[] {
  return list.some((entry) => entry.id === userId || (entry as Member).userId === userId)
    ? list.map((entry) =>
        entry.id === userId || (entry as Member).userId === userId ? change(entry) : entry,
      )
    : list;
}

function updateCurrentMembers(serverId: string, userId: string, fields: Raw): void {
  if (state.currentServer?.id !== serverId) return;
  const change = <T>(entry: T): T => ({ ...entry, ...fields });
  state.serverMembers = withMember(state.serverMembers, userId, change);
  state.filteredMembers = withMember(state.filteredMembers, userId, change);
  state.memberListItems = withMember(state.memberListItems, userId, (entry) =>
    entry.type === 'member' ? change(entry) : entry,
  );
}

function updateOwnMember(serverId: string, change: (old: OwnMemberData) => OwnMemberData): void {
  const next = change(own(state.myMemberData, serverId) ?? {});
  state.myMemberData = { ...state.myMemberData, [serverId]: next };
}

function nicknameUpdate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const userId = text(payload.userId);
  if (serverId === '' || userId === '') return;
  const nickname = text(payload.nickname);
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

function tagUpdate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const userId = text(payload.userId);
  if (serverId === '' || userId === '') return;
  const tag: TagFields = {
    serverTag: text(payload.serverTag),
    serverTagColor: text(payload.serverTagColor),
    serverTagEmoji: text(payload.serverTagEmoji),
  };
  if (userId === ctx.userId) updateOwnMember(serverId, (old) => ({ ...old, ...tag }));
  updateCurrentMembers(serverId, userId, { ...tag });
  ports().messages.updateSenderFields(serverId, userId, () => ({
    senderServerTag: tag.serverTag || null,
    senderServerTagColor: tag.serverTagColor || null,
    senderServerTagEmoji: tag.serverTagEmoji || null,
  }));
}

function avatarUpdate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const userId = text(payload.userId);
  if (serverId === '' || userId === '') return;
  const avatarUrl = text(payload.avatarUrl);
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

function memberMove(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId) || state.currentServer?.id || '';
  const toChannelId = text(payload.toChannelId);
  const fromChannelId = text(payload.fromChannelId);
  const { calls } = ports();
  const call = calls.currentCall();
  const toCallId = text(payload.toCallId);
  const alreadyThere =
    !!call && ((toCallId !== '' && call.callId === toCallId) || call.channelId === toChannelId);
  // Without the call state there is no call to move.
  if (
    call !== undefined &&
    !alreadyThere &&
    ctx.userId !== '' &&
    text(payload.userId) === ctx.userId &&
    toChannelId !== '' &&
    serverId !== ''
  ) {
    const target = (own(state.serverChannels, serverId) ?? []).find(
      (channel: Channel) => channel.id === toChannelId,
    );
    calls.leaveCall();
    app().navigateTo(`/servers/${pathSegment(serverId)}/channels/${pathSegment(toChannelId)}`);
    const channelName = text(payload.toChannelName) || t`another channel`;
    app().showSuccess(t`You were moved to ${channelName} by an admin`);
    if (target && (target.type === 'voice' || target.type === 'video')) {
      calls.joinChannelCall(target);
    }
  }
  if (serverId !== '') touchChannels(serverId, [fromChannelId, toChannelId], clock.now());
}

function tagDefinition(event: string): (payload: Raw) => void {
  return (payload) => {
    const serverId = text(payload.serverId);
    const tagId = text(payload.tagId);
    if (serverId === '' || tagId === '') return;
    const targets = ports();
    targets.serverTags.applyTagDefinitionEvent(event, payload);
    if (event !== 'SERVER_TAG_DEFINITION_UPDATE') return;
    const fields: TagFields = {};
    if (typeof payload.name === 'string') fields.serverTag = payload.name;
    if (typeof payload.color === 'string') fields.serverTagColor = payload.color;
    if (typeof payload.emoji === 'string') fields.serverTagEmoji = payload.emoji;
    targets.messages.updateSenderTag(serverId, tagId, fields);
  };
}

export const serverProc: ProcessorTable = {
  SERVER_READY: guarded('SERVER_READY', (payload) => {
    const serverId = text(payload.serverId);
    if (serverId === '' || !isRecord(payload.serverEntry)) {
      logger.warn('SERVER_READY received with missing serverId or serverEntry');
      return;
    }
    if (ownDeletedServers.has(serverId)) return;
    hydrateServerEntry(serverId, payload.serverEntry);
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
  SERVER_TAG_DEFINITION_CREATE: guarded(
    'SERVER_TAG_DEFINITION_CREATE',
    tagDefinition('SERVER_TAG_DEFINITION_CREATE'),
  ),
  SERVER_TAG_DEFINITION_UPDATE: guarded(
    'SERVER_TAG_DEFINITION_UPDATE',
    tagDefinition('SERVER_TAG_DEFINITION_UPDATE'),
  ),
  SERVER_TAG_DEFINITION_DELETE: guarded(
    'SERVER_TAG_DEFINITION_DELETE',
    tagDefinition('SERVER_TAG_DEFINITION_DELETE'),
  ),
  SCREENING_APPROVED: guarded('SCREENING_APPROVED', (payload, ctx) => {
    const serverId = text(payload.serverId);
    const userId = text(payload.userId);
    if (serverId === '' || userId === '') return;
    ports().screening.screeningApproved(serverId, userId, userId === ctx.userId);
  }),
};
