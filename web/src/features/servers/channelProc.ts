// Realtime processors of the channel and category events. Each logs its failures and never throws.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { toChannelOverwrites } from '../../lib/permissions/permissions';
import { normaliseHydratedChannel } from '../../lib/records/normalise';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import type { Processor, RouterContext } from '../../realtime/eventRouter';
import type { ProcessorTable } from '../../realtime/processors';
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
import { isRecord, text, type Raw } from '../../lib/guards';

const logger = createLogger('channelProc');

function guarded(event: string, handler: (payload: Raw, ctx: RouterContext) => void): Processor {
  return (payload, ctx) => {
    try {
      handler(isRecord(payload) ? payload : {}, ctx);
    } catch (error) {
      logger.error(`${event} error:`, error);
    }
  };
}

function invalidate(ctx: RouterContext, withPermissions: boolean): void {
  void ctx.queryClient?.invalidateQueries({ queryKey: [SERVERS_QUERY_ROOT] });
  if (withPermissions) void ctx.queryClient?.invalidateQueries({ queryKey: [PERMISSIONS_QUERY_ROOT] });
}

function channelOf(payload: Raw, serverId: string): Channel {
  const { nonce: _nonce, permission_overrides: _a, permissionOverrides: _b, ...fields } = payload;
  return normaliseHydratedChannel(fields, serverId);
}

function channelCreate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  if (!serverId) return;
  const channel = channelOf(payload, serverId);
  const nonce = text(payload.nonce);
  if (channelPendingNonces.consume(nonce)) {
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

function channelUpdate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const id = text(payload.id);
  if (!serverId || !id) return;
  const old = channelsOf(serverId).find((channel) => channel.id === id);
  const { nonce: _nonce, ...fields } = payload;
  addOrUpdateChannel(old ? ({ ...old, ...fields } as Channel) : channelOf(payload, serverId));
  invalidate(ctx, true);
}

function channelDelete(payload: Raw, ctx: RouterContext): void {
  const channelId = text(payload.id) || text(payload.channelId);
  const serverId = text(payload.serverId);
  if (!channelId || !serverId) return;
  if (channelsOf(serverId).some((channel) => channel.id === channelId)) {
    removeChannel(channelId, serverId);
  }
  const seed = seedOf(serverId);
  if (seed && Object.hasOwn(seed.channelOverwrites, channelId)) {
    removeChannelFromSeed(serverId, channelId);
  }
  invalidate(ctx, true);
}

function channelReorder(payload: Raw): void {
  const serverId = text(payload.serverId);
  const id = text(payload.id);
  if (!serverId || !id) return;
  const old = channelsOf(serverId).find((channel) => channel.id === id);
  addOrUpdateChannel(old ? ({ ...old, ...payload } as Channel) : channelOf(payload, serverId));
}

function channelMemberMove(payload: Raw): void {
  const serverId = text(payload.serverId);
  const from = text(payload.fromChannelId);
  const to = text(payload.toChannelId);
  const userId = text(payload.userId);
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

function categoryCreate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  if (!serverId) return;
  const nonce = text(payload.nonce);
  if (categoryPendingNonces.consume(nonce)) {
    removeServerCategory(serverId, nonce);
    addServerCategory(serverId, categoryOf(payload));
    return;
  }
  addServerCategory(serverId, categoryOf(payload));
  invalidate(ctx, false);
}

function categoryUpdate(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const id = text(payload.id);
  if (!serverId || !id) return;
  const { nonce: _nonce, ...changes } = payload;
  updateServerCategory(serverId, id, changes as Partial<ChannelCategory>);
  invalidate(ctx, false);
}

function categoryDelete(payload: Raw, ctx: RouterContext): void {
  const serverId = text(payload.serverId);
  const id = text(payload.id);
  if (!serverId || !id) return;
  removeServerCategory(serverId, id);
  reassignChannelsToUncategorized(serverId, id);
  invalidate(ctx, false);
}

function categoryReorder(payload: Raw): void {
  const serverId = text(payload.serverId);
  if (!serverId || !Array.isArray(payload.categoryOrders)) return;
  const positions = new Map<string, number>();
  for (const order of payload.categoryOrders) {
    if (isRecord(order) && typeof order.position === 'number') {
      positions.set(text(order.categoryId), order.position);
    }
  }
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
