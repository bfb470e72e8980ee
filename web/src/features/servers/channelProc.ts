// Realtime processors of the channel and category events, fed only what the events' schemas
// accepted. Each logs its failures and never throws.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { toChannelOverwrites } from '../../lib/permissions/permissions';
import { normaliseHydratedChannel } from '../../lib/records/normalise';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import {
  guardedProcessor,
  type EventPayload,
  type Handler,
  type ProcessorTable,
} from '../../realtime/processors';
import {
  PERMISSIONS_QUERY_ROOT,
  removeChannelFromSeed,
  seedOf,
  updateServerSeed,
} from '../permissions';
import { SERVERS_QUERY_ROOT } from './serverProc';
import { channelsOf, serverStoreState as state, setServerChannels } from './state';
import {
  addOrUpdateChannel,
  addServerCategory,
  categoryPendingNonces,
  channelPendingNonces,
  getServerCategories,
  reassignChannelsToUncategorized,
  removeChannel,
  removeServerCategory,
  setServerCategories,
  updateServerCategory,
} from './channelActions';
import { ports } from './ports';
import type { Raw } from '../../lib/guards';
import type { SchemaEventName } from '../../lib/records/eventSchemas';

const logger = createLogger('channelProc');

/** Logs a failure of the handler; nothing reaches the router. */
function guarded<E extends SchemaEventName>(event: E, handler: Handler<E>): Processor {
  return guardedProcessor(event, handler, (error) => logger.error(`${event} error:`, error));
}

function invalidate(ctx: RouterContext, withPermissions: boolean): void {
  void ctx.queryClient?.invalidateQueries({ queryKey: [SERVERS_QUERY_ROOT] });
  if (withPermissions) void ctx.queryClient?.invalidateQueries({ queryKey: [PERMISSIONS_QUERY_ROOT] });
}

function channelOf(payload: Raw, serverId: string): Channel {
  const { nonce: _nonce, permission_overrides: _a, permissionOverrides: _b, ...fields } = payload;
  return normaliseHydratedChannel(fields, serverId);
}

function channelCreate(payload: EventPayload<'CHANNEL_CREATE'>, ctx: RouterContext): void {
  const { serverId, nonce } = payload;
  const channel = channelOf(payload, serverId);
  if (nonce && channelPendingNonces.consume(nonce)) {
    removeChannel(nonce, serverId);
    addOrUpdateChannel(channel);
    return;
  }
  addOrUpdateChannel(channel);
  if (seedOf(serverId)) {
    const overrides = payload.permission_overrides ?? payload.permissionOverrides ?? [];
    const channelOverwrites = toChannelOverwrites({ [channel.id]: overrides });
    updateServerSeed(serverId, { channelOverwrites });
  }
  invalidate(ctx, true);
}

function channelUpdate(payload: EventPayload<'CHANNEL_UPDATE'>, ctx: RouterContext): void {
  const { serverId, id } = payload;
  const old = channelsOf(serverId).find((channel) => channel.id === id);
  const { nonce: _nonce, ...fields } = payload;
  addOrUpdateChannel(old ? ({ ...old, ...fields } as Channel) : channelOf(payload, serverId));
  invalidate(ctx, true);
}

function channelDelete(payload: EventPayload<'CHANNEL_DELETE'>, ctx: RouterContext): void {
  const { serverId } = payload;
  const channelId = payload.id || payload.channelId || '';
  if (channelsOf(serverId).some((channel) => channel.id === channelId)) {
    removeChannel(channelId, serverId);
  }
  const seed = seedOf(serverId);
  if (seed && Object.hasOwn(seed.channelOverwrites, channelId)) {
    removeChannelFromSeed(serverId, channelId);
  }
  invalidate(ctx, true);
}

function channelReorder(payload: EventPayload<'CHANNEL_REORDER'>): void {
  const { serverId, id } = payload;
  const old = channelsOf(serverId).find((channel) => channel.id === id);
  addOrUpdateChannel(old ? ({ ...old, ...payload } as Channel) : channelOf(payload, serverId));
}

function channelMemberMove(payload: EventPayload<'CHANNEL_MEMBER_MOVE'>): void {
  const { serverId, fromChannelId: from = '', toChannelId: to = '', userId } = payload;
  const now = clock.now();
  const list = channelsOf(serverId);
  if (list.some((channel) => channel.id === from || channel.id === to)) {
    const touched = list.map((channel) =>
      channel.id === from || channel.id === to ? { ...channel, _lastUpdate: now } : channel,
    );
    setServerChannels({ ...state.serverChannels, [serverId]: touched });
    if (state.currentServer?.id === serverId) state.channels = touched;
  }
  const { calls } = ports();
  if (from && userId && calls.currentCall()?.channelId === from) calls.removeCallParticipant(userId);
}

function categoryOf(payload: Raw): ChannelCategory {
  const { nonce: _nonce, ...fields } = payload;
  return { ...(fields as unknown as ChannelCategory), channels: [] };
}

function categoryCreate(payload: EventPayload<'CATEGORY_CREATE'>, ctx: RouterContext): void {
  const { serverId, nonce } = payload;
  if (nonce && categoryPendingNonces.consume(nonce)) {
    removeServerCategory(serverId, nonce);
    addServerCategory(serverId, categoryOf(payload));
    return;
  }
  addServerCategory(serverId, categoryOf(payload));
  invalidate(ctx, false);
}

function categoryUpdate(payload: EventPayload<'CATEGORY_UPDATE'>, ctx: RouterContext): void {
  const { serverId, id, nonce: _nonce, ...changes } = payload;
  updateServerCategory(serverId, id, changes as Partial<ChannelCategory>);
  invalidate(ctx, false);
}

function categoryDelete(payload: EventPayload<'CATEGORY_DELETE'>, ctx: RouterContext): void {
  const { serverId, id } = payload;
  removeServerCategory(serverId, id);
  reassignChannelsToUncategorized(serverId, id);
  invalidate(ctx, false);
}

function categoryReorder(payload: EventPayload<'CATEGORY_REORDER'>): void {
  const { serverId } = payload;
  const positions = new Map(payload.categoryOrders.map((order) => [order.categoryId, order.position]));
  const list = getServerCategories(serverId).map((category) =>
    positions.has(category.id) ? { ...category, position: positions.get(category.id) } : category,
  );
  setServerCategories(
    serverId,
    list.sort((a, b) => (a.position ?? 0) - (b.position ?? 0)),
  );
}

export const channelProc: ProcessorTable = {
  CHANNEL_CREATE: guarded('CHANNEL_CREATE', channelCreate),
  CHANNEL_UPDATE: guarded('CHANNEL_UPDATE', channelUpdate),
  CHANNEL_DELETE: guarded('CHANNEL_DELETE', channelDelete),
  CHANNEL_REORDER: guarded('CHANNEL_REORDER', channelReorder),
  CHANNEL_PINS_UPDATE: guarded('CHANNEL_PINS_UPDATE', (payload) =>
    ports().pins.applyPinsUpdate(payload),
  ),
  CHANNEL_MEMBER_MOVE: guarded('CHANNEL_MEMBER_MOVE', channelMemberMove),
  CATEGORY_CREATE: guarded('CATEGORY_CREATE', categoryCreate),
  CATEGORY_UPDATE: guarded('CATEGORY_UPDATE', categoryUpdate),
  CATEGORY_DELETE: guarded('CATEGORY_DELETE', categoryDelete),
  CATEGORY_REORDER: guarded('CATEGORY_REORDER', categoryReorder),
};
