// Every route given bodies of the wrong shape, too large or too deep, answers 4xx and the server
// keeps serving; the request log stays bounded.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { controlRoutes } from './control';
import { memberControlRoutes } from './members/memberList';
import { messageControlRoutes } from './messages/control';
import type { Route } from './routes';
import { serverControlRoutes } from './servers/routes';
import { restRoutes } from './rest';
import { MAX_LOGGED_BODY_CHARS, MAX_LOGGED_REQUESTS, startPlatformServer, type PlatformServer } from './server';
import { clientOf, type TestUser } from './testing/client';

let server: PlatformServer;
const client = clientOf(() => server);
let owner: TestUser;
let ids: Record<string, string>;

const PROTOTYPE_NAMES = ['constructor', 'toString', 'hasOwnProperty', '__proto__', 'valueOf'];

function nestedText(depth: number): string {
  return '{"a":'.repeat(depth) + '1' + '}'.repeat(depth);
}

// Field names the routes read, each to be given the wrong thing.
const FIELDS = [
  'serverId', 'server_id', 'channelId', 'messageId', 'message_id', 'userId', 'user_id', 'id', 'ids',
  'peerId', 'content', 'name', 'description', 'type', 'nonce', 'reactionType', 'replyToId',
  'attachmentIds', 'stickerIds', 'externalStickers', 'isDirect', 'isDm', 'receiverId', 'invite_code',
  'join_type', 'reason', 'position', 'categoryId', 'email', 'password', 'username', 'token',
  'refreshToken', 'code', 'totpCode', 'currentPassword', 'newPassword', 'mode', 'count', 'status',
  'message', 'event', 'payload', 'roles', 'memberRoles', 'counts', 'times', 'delay', 'ms', 'method',
  'path', 'retryAfter', 'withhold', 'expiresInSeconds', 'redirectUris', 'clientId', 'messages',
  'connections', 'suppressNotifications', 'editedAt', 'createdAt', 'isEdited', 'messageType',
  'nickname',
];

const WRONG: unknown[] = [null, 7, -1e308, true, 'x'.repeat(5_000), {}, [], [null], { valueOf: 1 }, ...PROTOTYPE_NAMES];

function bodiesFor(): string[] {
  const texts = ['null', '[]', '"text"', '42', '{}', 'not json', '{"a":', nestedText(10_000)];
  for (const wrong of WRONG) {
    texts.push(JSON.stringify(Object.fromEntries(FIELDS.map((field) => [field, wrong]))));
  }
  // Real ids with a few fields wrong reach the checks behind the id look-ups.
  for (let i = 0; i < FIELDS.length; i += 6) {
    const group = FIELDS.slice(i, i + 6);
    for (const wrong of [null, 7, {}, 'constructor']) {
      const valid = { ...ids, content: 'hi', name: 'n', reactionType: '👍' };
      texts.push(JSON.stringify({ ...valid, ...Object.fromEntries(group.map((field) => [field, wrong])) }));
    }
  }
  return texts;
}

function pathOf(path: string): string {
  return path.replace(/:(\w+)/g, (_match, name: string) => ids[name] ?? 'x');
}

async function send(method: string, path: string, body: string | Buffer, token = owner.token) {
  const response = await fetch(`${server.url}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: method === 'GET' || method === 'HEAD' ? undefined : body,
  });
  await response.arrayBuffer();
  return response.status;
}

async function stillServes(): Promise<void> {
  const health = await fetch(`${server.url}/__control/health`);
  assert.equal(health.status, 200);
}

before(async () => {
  server = await startPlatformServer();
  owner = client.newUser('owner');
  const guest = client.newUser('guest');
  const created = await client.call(owner, 'POST', '/create_server', { name: 'Guild' });
  const serverId = created.body.server_id as string;
  const channelId = server.world.servers.servers.get(serverId)?.defaultChannelId as string;
  const sent = await client.call(owner, 'POST', '/send_message', { channelId, content: 'hello' });
  const messageId = (sent.body.message as { id: string } | undefined)?.id ?? (sent.body.id as string);
  ids = { serverId, channelId, messageId, userId: guest.id, peerId: guest.id };
});
after(() => server.close());

describe('message reactions', () => {
  for (const reactionType of PROTOTYPE_NAMES) {
    test(`reactionType "${reactionType}" is an ordinary reaction`, async () => {
      const added = await client.call(owner, 'POST', '/message_react', { messageId: ids.messageId, reactionType });
      assert.equal(added.status, 200);
      assert.deepEqual(JSON.parse(JSON.stringify(added.body.reactions))[reactionType], [
        { userId: owner.id, userName: 'owner' },
      ]);
      const removed = await client.call(owner, 'POST', '/message_react', { messageId: ids.messageId, reactionType });
      assert.equal(removed.status, 200);
      assert.equal(Object.hasOwn(removed.body.reactions as object, reactionType), false);
      assert.equal(({} as Record<string, unknown>).polluted, undefined);
    });
  }
});

describe('every route', () => {
  // The routes that remove things run last, so the others still find what they look up.
  const removes = (route: Route) => /delete|leave|remove|ban|logout|revoke|disable/.test(route.path);
  const routes = [
    ...restRoutes,
    ...controlRoutes,
    ...serverControlRoutes,
    ...memberControlRoutes,
    ...messageControlRoutes,
  ].filter((route) => !route.path.includes('images/'));

  test('answers 4xx, never 5xx, to wrong types, missing fields and deep bodies', async () => {
    const bodies = bodiesFor();
    const failures: string[] = [];
    const probe = async (route: Route) => {
      for (const body of bodies) {
        const status = await send(route.method, pathOf(route.path), body);
        // A fault the control API scripted would answer the next request in its place.
        server.world.faults = [];
        if (status >= 500) failures.push(`${route.method} ${route.path} ${status} ${body.slice(0, 80)}`);
      }
    };
    const keeping = routes.filter((route) => !removes(route));
    for (let i = 0; i < keeping.length; i += 8) await Promise.all(keeping.slice(i, i + 8).map(probe));
    for (const route of routes.filter(removes)) await probe(route);
    assert.deepEqual(failures, []);
    await stillServes();
  });

  test('answers 413 to a 10 MB body and 400 to a 10,000-deep one', async () => {
    const huge = Buffer.alloc(10 * 1024 * 1024, 'a');
    const deep = nestedText(10_000);
    for (const route of routes.filter((entry) => entry.method !== 'GET')) {
      const path = pathOf(route.path);
      assert.equal(await send(route.method, path, huge), 413, `${route.method} ${route.path}`);
      assert.equal(await send(route.method, path, deep), 400, `${route.method} ${route.path}`);
    }
    await stillServes();
  });
});

describe('the request log', () => {
  test('keeps the latest requests and only the size of a large body', async () => {
    const big = JSON.stringify({ content: 'y'.repeat(MAX_LOGGED_BODY_CHARS + 1) });
    for (let i = 0; i < MAX_LOGGED_REQUESTS + 20; i++) await send('POST', '/send_message', big, 'bad-token');
    const answer = await fetch(`${server.url}/__control/requests`);
    assert.equal(answer.status, 200);
    const { requests } = (await answer.json()) as { requests: { body: unknown }[] };
    assert.equal(requests.length, MAX_LOGGED_REQUESTS);
    assert.deepEqual(requests.at(-1)?.body, { omitted: `${big.length} characters` });
  });
});
