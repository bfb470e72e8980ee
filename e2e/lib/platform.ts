// Calls of the local platform server's control API, as tests make them.
import type { PlatformServer } from '../../testserver/src/server';
import type { ReceivedRequest } from '../../testserver/src/world';

/** A control call; answers the parsed body, nothing for a 204. */
export async function control<T>(
  platform: PlatformServer,
  path: string,
  method: string,
  body?: unknown,
): Promise<T> {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok)
    throw new Error(`control ${method} ${path}: HTTP ${response.status} ${await response.text()}`);
  return (response.status === 204 ? undefined : await response.json()) as T;
}

export function createUser(platform: PlatformServer, username: string) {
  return control<{ user: { id: string }; accessToken: string }>(platform, 'users', 'POST', {
    username,
  });
}

export async function mintToken(
  platform: PlatformServer,
  userId: string,
  expiresInSeconds: number,
) {
  const { accessToken } = await control<{ accessToken: string }>(platform, 'tokens', 'POST', {
    userId,
    expiresInSeconds,
  });
  return accessToken;
}

export function scriptFailure(
  platform: PlatformServer,
  fault: { path: string; status: number; method?: string; retryAfter?: string; message?: string; times?: number },
) {
  return control(platform, 'faults', 'POST', fault);
}

/** Forgets every scripted failure that has not been answered yet. */
export function clearFailures(platform: PlatformServer) {
  return control(platform, 'faults', 'DELETE');
}

export async function received(platform: PlatformServer): Promise<ReceivedRequest[]> {
  return (await control<{ requests: ReceivedRequest[] }>(platform, 'requests', 'GET')).requests;
}

export function forgetReceived(platform: PlatformServer) {
  return control(platform, 'requests', 'DELETE');
}

export interface GatewayMessage {
  userId: string;
  event: string;
  payload: Record<string, unknown>;
  token: 'valid' | 'invalid' | 'none';
}

export async function injectEvent(
  platform: PlatformServer,
  userId: string,
  event: string,
  payload: Record<string, unknown> = {},
) {
  return (
    await control<{ seq: number }>(platform, 'gateway/events', 'POST', { userId, event, payload })
  ).seq;
}

export function withholdAcks(platform: PlatformServer, userId: string, withhold: boolean) {
  return control(platform, 'gateway/acks', 'POST', { userId, withhold });
}

export function dropSockets(platform: PlatformServer, userId: string) {
  return control<{ dropped: number }>(platform, 'gateway/drop', 'POST', { userId });
}

export async function gatewayReceived(platform: PlatformServer, userId: string) {
  const { messages } = await control<{ messages: GatewayMessage[] }>(
    platform,
    'gateway/received',
    'GET',
  );
  return messages.filter((m) => m.userId === userId);
}

export async function gatewayConnections(platform: PlatformServer, userId: string) {
  const { connections } = await control<{
    connections: {
      socketId: string;
      userId: string;
      sessionId: string | null;
      transport: string;
    }[];
  }>(platform, 'gateway/connections', 'GET');
  return connections.filter((c) => c.userId === userId);
}

/** A REST call POSTed as `userId`, with a token minted for it. */
export async function postAs(platform: PlatformServer, userId: string, path: string, body: unknown) {
  const token = await mintToken(platform, userId, 3600);
  return fetch(`${platform.url}${path}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

/** A REST call POSTed as `userId` that must succeed; answers its JSON body. */
export async function restAs<T>(platform: PlatformServer, userId: string, path: string, body: unknown) {
  const response = await postAs(platform, userId, path, body);
  if (response.status >= 300) {
    throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  }
  return (await response.json()) as T;
}

/** A REST call GETting `path` as `userId`, with a token minted for it. */
export async function getAs(platform: PlatformServer, userId: string, path: string) {
  const token = await mintToken(platform, userId, 3600);
  return fetch(`${platform.url}${path}`, { headers: { Authorization: `Bearer ${token}` } });
}

/** A server of `ownerId` created through the REST API, as its record in the server's world. */
export async function createServer(platform: PlatformServer, ownerId: string, name: string) {
  const response = await postAs(platform, ownerId, '/create_server', { name });
  const { server_id } = (await response.json()) as { server_id: string };
  const record = platform.world.servers.servers.get(server_id);
  if (!record) throw new Error('server not created');
  return record;
}

export function setUnreadCounts(
  platform: PlatformServer,
  serverId: string,
  userId: string,
  counts: Record<string, number>,
) {
  return control(platform, 'servers/unread', 'POST', { serverId, userId, counts });
}

/** `count` new members of a server, the first `online` of them online; answers their ids. */
export async function seedMembers(
  platform: PlatformServer,
  serverId: string,
  count: number,
  online: number,
) {
  return (
    await control<{ userIds: string[] }>(platform, 'members/seed', 'POST', {
      serverId,
      count,
      online,
    })
  ).userIds;
}

export function setPresence(platform: PlatformServer, userId: string, isOnline: boolean) {
  return control(platform, 'members/presence', 'POST', { userId, isOnline });
}

/** `count` messages in a channel, oldest first; answers their ids in that order. */
export async function seedMessages(platform: PlatformServer, channelId: string, count: number) {
  return (await control<{ ids: string[] }>(platform, 'messages/seed', 'POST', { channelId, count }))
    .ids;
}

export function scriptSendFault(
  platform: PlatformServer,
  fault: { mode: 'delay' | 'drop' | 'rate-limit'; count: number; userId?: string; ms?: number },
) {
  return control(platform, 'messages/send-faults', 'POST', fault);
}

export async function storedMessages(platform: PlatformServer, channelId: string) {
  const query = `messages?channelId=${encodeURIComponent(channelId)}`;
  return (await control<{ messages: { id: string; content: string; nonce?: string; attachmentIds?: string[] }[] }>(
    platform,
    query,
    'GET',
  )).messages;
}
