// A server's layout: categories (create, edit, delete, reorder) and moving channels between and
// within them. Every change needs Manage Channels and reaches every member as an echo carrying
// the caller's nonce.
import { invalid, isReply, notFound, ok, type Reply } from '../http';
import { isId, newId } from '../ids';
import { authed, type JsonObject, type Route } from '../routes';
import { callerServer, toMembers } from '../servers/access';
import type { CategoryRecord, ServerRecord } from '../servers/store';
import type { World } from '../world';
import { channelOut, MANAGE_CHANNELS, nameOf, nonceField } from './routes';

const NAME_RULE = 'A category name of 1 to 100 characters is required';
const MAX_EMOJI = 32;
const COLOR = /^#[0-9a-fA-F]{6}$/;
const MAX_POSITION = 1_000_000;

const isPosition = (value: unknown): value is number =>
  Number.isInteger(value) && (value as number) >= 0 && (value as number) <= MAX_POSITION;

/** The optional look of a category: an emoji and a "#rrggbb" colour; empty or null clears one. */
function lookOf(body: JsonObject): { emoji?: string; color?: string } | string {
  const look: { emoji?: string; color?: string } = {};
  if ('emoji' in body) {
    const emoji = body.emoji ?? '';
    if (typeof emoji !== 'string' || emoji.length > MAX_EMOJI) return 'emoji must be short text';
    look.emoji = emoji;
  }
  if ('color' in body) {
    const color = body.color ?? '';
    if (typeof color !== 'string' || (color !== '' && !COLOR.test(color))) return 'color must be #rrggbb';
    look.color = color;
  }
  return look;
}

/** Cleared looks travel as empty text, so an update tells every client to clear them too. */
function categoryOut(category: CategoryRecord) {
  return { emoji: '', color: '', ...category };
}

function managed(world: World, serverId: unknown, userId: string): ServerRecord | Reply {
  return callerServer(world, serverId, userId, MANAGE_CHANNELS);
}

function categoryOf(server: ServerRecord, categoryId: unknown): CategoryRecord | Reply {
  const category = isId(categoryId) ? server.categories.find((entry) => entry.id === categoryId) : undefined;
  return category ?? notFound('Category');
}

const byPosition = (a: { position: number }, b: { position: number }) => a.position - b.position;

/**
 * Puts a channel at a position of a category (null: no category): the category's channels are
 * numbered again from 0 in their order with the moved one inserted, and each that changed is told.
 */
function moveChannel(world: World, server: ServerRecord, body: JsonObject): Reply {
  const channel = isId(body.channelId) ? server.channels.find((entry) => entry.id === body.channelId) : undefined;
  if (!channel) return notFound('Channel');
  const target = body.newCategoryId ?? null;
  if (target !== null && !server.categories.some((category) => category.id === target)) {
    return notFound('Category');
  }
  if (!isPosition(body.newPosition)) return invalid('newPosition must be a whole number from 0');
  const siblings = server.channels
    .filter((entry) => entry.id !== channel.id && (entry.categoryId ?? null) === target)
    .sort(byPosition);
  const at = Math.min(siblings.filter((entry) => entry.position < (body.newPosition as number)).length, siblings.length);
  siblings.splice(at, 0, channel);
  const now = new Date().toISOString();
  const changed = siblings.filter((entry, index) => {
    const moved = entry === channel && (entry.categoryId ?? null) !== target;
    if (entry.position === index && !moved) return false;
    entry.position = index;
    entry.categoryId = target as string | null;
    entry.updatedAt = now;
    return true;
  });
  for (const entry of changed) {
    toMembers(world, server, 'CHANNEL_REORDER', {
      ...channelOut(entry),
      ...(entry === channel ? nonceField(body) : {}),
    });
  }
  return ok({ success: true, channel: channelOut(channel) });
}

function reorderCategories(world: World, server: ServerRecord, body: JsonObject): Reply {
  const orders = body.categoryOrders;
  if (!Array.isArray(orders) || orders.length > server.categories.length) {
    return invalid('categoryOrders must list categories');
  }
  const positions = new Map<string, number>();
  for (const order of orders) {
    if (!order || typeof order !== 'object' || Array.isArray(order)) return invalid('categoryOrders must list categories');
    const { categoryId, position } = order as JsonObject;
    if (!isId(categoryId) || !isPosition(position)) return invalid('Each order needs a categoryId and a position');
    if (!server.categories.some((category) => category.id === categoryId)) return notFound('Category');
    positions.set(categoryId, position);
  }
  for (const category of server.categories) {
    const position = positions.get(category.id);
    if (position !== undefined) category.position = position;
  }
  server.categories.sort(byPosition);
  const categoryOrders = [...positions].map(([categoryId, position]) => ({ categoryId, position }));
  toMembers(world, server, 'CATEGORY_REORDER', { serverId: server.id, categoryOrders, ...nonceField(body) });
  return ok({ success: true, categoryOrders });
}

export const layoutRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/api/servers/:serverId/categories',
    handle: authed(({ params, world, userId }) => {
      const server = callerServer(world, params.serverId, userId);
      if (isReply(server)) return server;
      return ok({ success: true, data: { categories: server.categories.map(categoryOut) } });
    }),
  },
  {
    method: 'POST',
    path: '/api/servers/:serverId/categories',
    handle: authed(({ params, world, userId, body }) => {
      const server = managed(world, params.serverId, userId);
      if (isReply(server)) return server;
      const name = nameOf(body.name);
      if (!name) return invalid(NAME_RULE);
      const look = lookOf(body);
      if (typeof look === 'string') return invalid(look);
      const position = body.position ?? server.categories.length;
      if (!isPosition(position)) return invalid('position must be a whole number from 0');
      const category: CategoryRecord = {
        id: newId(),
        serverId: server.id,
        name,
        emoji: look.emoji ?? '',
        color: look.color ?? '',
        position,
        createdAt: new Date().toISOString(),
      };
      server.categories.push(category);
      server.categories.sort(byPosition);
      toMembers(world, server, 'CATEGORY_CREATE', { ...categoryOut(category), ...nonceField(body) });
      return ok({ success: true, data: { category: categoryOut(category) } }, 201);
    }),
  },
  {
    method: 'PUT',
    path: '/api/servers/:serverId/categories/reorder',
    handle: authed(({ params, world, userId, body }) => {
      const server = managed(world, params.serverId, userId);
      return isReply(server) ? server : reorderCategories(world, server, body);
    }),
  },
  {
    method: 'PUT',
    path: '/api/servers/:serverId/categories/:categoryId',
    handle: authed(({ params, world, userId, body }) => {
      const server = managed(world, params.serverId, userId);
      if (isReply(server)) return server;
      const category = categoryOf(server, params.categoryId);
      if (isReply(category)) return category;
      const name = 'name' in body ? nameOf(body.name) : category.name;
      if (!name) return invalid(NAME_RULE);
      const look = lookOf(body);
      if (typeof look === 'string') return invalid(look);
      Object.assign(category, { name }, look);
      toMembers(world, server, 'CATEGORY_UPDATE', { ...categoryOut(category), ...nonceField(body) });
      return ok({ success: true, data: { category: categoryOut(category) } });
    }),
  },
  {
    method: 'DELETE',
    path: '/api/servers/:serverId/categories/:categoryId',
    handle: authed(({ params, world, userId, body }) => {
      const server = managed(world, params.serverId, userId);
      if (isReply(server)) return server;
      const category = categoryOf(server, params.categoryId);
      if (isReply(category)) return category;
      server.categories = server.categories.filter((entry) => entry !== category);
      for (const channel of server.channels) if (channel.categoryId === category.id) channel.categoryId = null;
      toMembers(world, server, 'CATEGORY_DELETE', { id: category.id, serverId: server.id, ...nonceField(body) });
      return ok({ success: true });
    }),
  },
  {
    method: 'PUT',
    path: '/api/servers/:serverId/channels/reorder',
    handle: authed(({ params, world, userId, body }) => {
      const server = managed(world, params.serverId, userId);
      return isReply(server) ? server : moveChannel(world, server, body);
    }),
  },
];
