import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import type { PlatformServer } from '../server';
import { clientOf, type TestUser as User } from '../testing/client';
import { startRecordingServer, type Published } from '../testing/recordingServer';

let server: PlatformServer;
let published: Published[];

before(async () => {
  ({ server, published } = await startRecordingServer());
});
after(() => server.close());
beforeEach(() => {
  published.length = 0;
  server.world.messages.sendFaults = [];
});

type Json = Record<string, unknown>;
type Message = { id: string; createdAt: string; content: string } & Json;
type Page = {
  messages: Message[];
  hasMore: boolean;
  hasMoreBefore: boolean;
  hasMoreAfter: boolean;
  before_ts: string | null;
  after_ts: string | null;
};

const client = clientOf(() => server);
const { call } = client;

let users = 0;
function newUser(): User {
  users += 1;
  return client.newUser(`writer${users}`);
}

async function control(method: string, path: string, body?: unknown) {
  const response = await fetch(`${server.url}/__control/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: response.status, body: (await response.json()) as Json };
}

/** A server owned by the first user with the others joined; answers its general channel. */
async function newChannel(owner: User, ...guests: User[]) {
  const created = await call(owner, 'POST', '/create_server', { name: 'Guild' });
  const { server_id: serverId, invite_code } = created.body as { server_id: string; invite_code: string };
  for (const guest of guests) {
    const joined = await call(guest, 'POST', '/join_server_by_invite', {
      invite_code,
      join_type: 'invite_code',
    });
    assert.equal(joined.status, 200);
  }
  const record = server.world.servers.servers.get(serverId);
  assert.ok(record);
  return { serverId, channelId: record.defaultChannelId, record };
}

async function stored(query: string): Promise<Message[]> {
  const answer = await control('GET', `messages?${query}`);
  assert.equal(answer.status, 200);
  return answer.body.messages as Message[];
}

const eventsOf = (event: string) => published.filter((entry) => entry.event === event);

async function page(user: User, base: string, query: string): Promise<Page> {
  const answer = await call(user, 'GET', `${base}?${query}`);
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  return answer.body as unknown as Page;
}

describe('message history', () => {
  let owner: User;
  let base: string;
  let ids: string[];

  before(async () => {
    owner = newUser();
    const { channelId } = await newChannel(owner);
    base = `/api/messages/${channelId}`;
    const seeded = await control('POST', 'messages/seed', { channelId, count: 2000 });
    assert.equal(seeded.status, 200);
    ids = seeded.body.ids as string[];
    assert.equal(ids.length, 2000);
  });

  test('the first page is the newest 50, ascending', async () => {
    const first = await page(owner, base, 'limit=50&page=1');
    assert.deepEqual(
      first.messages.map((m) => m.id),
      ids.slice(-50),
    );
    assert.equal(first.messages.at(-1)?.content, 'Message 2000');
    assert.deepEqual([first.hasMore, first.hasMoreBefore, first.hasMoreAfter], [true, true, false]);
    assert.equal(first.before_ts, first.messages[0]?.createdAt);
    assert.equal(first.after_ts, first.messages.at(-1)?.createdAt);
  });

  for (const direction of ['before', 'after'] as const) {
    test(`walking "${direction}" visits every message once, then says no more`, async () => {
      const first = await page(owner, base, 'page=1');
      let seen = direction === 'before' ? first.messages.map((m) => m.id) : [];
      let cursor = direction === 'before' ? first.before_ts : '1970-01-01T00:00:00.000Z';
      let last: Page | null = null;
      while (cursor !== null) {
        const query = direction === 'before' ? `before=${cursor}` : `after=${cursor}&sort=asc`;
        last = await page(owner, base, `limit=50&${encodeURI(query)}`);
        const got = last.messages.map((m) => m.id);
        seen = direction === 'before' ? [...got, ...seen] : [...seen, ...got];
        if (!last.hasMore) break;
        cursor = direction === 'before' ? last.before_ts : last.after_ts;
      }
      assert.deepEqual(seen, ids);
      assert.equal(last?.hasMore, false);
      assert.equal(direction === 'before' ? last?.hasMoreAfter : last?.hasMoreBefore, true);
    });
  }

  const arounds: [string, number, [number, number], [boolean, boolean]][] = [
    ['the middle', 1000, [975, 1025], [true, true]],
    ['the oldest end', 3, [0, 50], [false, true]],
    ['the newest end', 1998, [1950, 2000], [true, false]],
  ];
  for (const [where, index, [from, to], [older, newer]] of arounds) {
    test(`"around" a message at ${where} holds it with its neighbours`, async () => {
      const found = await page(owner, base, `limit=50&around=${ids[index]}`);
      assert.deepEqual(
        found.messages.map((m) => m.id),
        ids.slice(from, to),
      );
      assert.deepEqual([found.hasMoreBefore, found.hasMoreAfter], [older, newer]);
    });
  }

  test('one message by id; unknown ids and bad cursors are refused', async () => {
    const one = await call(owner, 'GET', `${base}/${ids[5]}`);
    assert.equal(one.status, 200);
    assert.equal((one.body.message as Message).content, 'Message 6');
    const cases: [string, number][] = [
      [`${base}/bbbbbbbbbbbbbbbbbbbbbbbb`, 404],
      [`${base}?around=bbbbbbbbbbbbbbbbbbbbbbbb`, 404],
      [`${base}?around=nope`, 400],
      [`${base}?before=not-a-time`, 400],
      [`${base}?limit=500`, 400],
    ];
    for (const [path, status] of cases) {
      const answer = await call(owner, 'GET', path);
      assert.equal(answer.status, status, path);
      assert.equal(answer.body.success, false);
    }
  });

  test('messages sent in a burst page without holes or duplicates', async () => {
    const writer = newUser();
    const { channelId } = await newChannel(writer);
    const sent = await Promise.all(
      Array.from({ length: 60 }, (_, i) =>
        call(writer, 'POST', '/send_message', { content: `burst ${i}`, channelId, nonce: `burst-${i}` }),
      ),
    );
    const sentIds = new Set(sent.map((answer) => answer.body.id as string));
    assert.equal(sentIds.size, 60);
    const seen: string[] = [];
    let cursor: string | null = new Date(Date.now() + 60_000).toISOString();
    while (cursor !== null) {
      const got = await page(writer, `/api/messages/${channelId}`, `limit=7&before=${cursor}`);
      seen.unshift(...got.messages.map((m) => m.id));
      cursor = got.hasMore ? got.before_ts : null;
    }
    assert.equal(seen.length, 60);
    assert.deepEqual(new Set(seen), sentIds);
  });
});

describe('sending', () => {
  test('a repeated nonce answers the first message and publishes nothing more', async () => {
    const owner = newUser();
    const guest = newUser();
    const { channelId, serverId } = await newChannel(owner, guest);
    published.length = 0;
    const send = { content: 'hello', channelId, serverId, nonce: 'temp_1_abc' };
    const first = await call(owner, 'POST', '/send_message', send);
    const second = await call(owner, 'POST', '/send_message', { ...send, content: 'changed' });
    assert.deepEqual([first.status, second.status], [200, 200]);
    assert.equal(second.body.id, first.body.id);
    assert.equal(second.body.content, 'hello');
    assert.equal(first.body.nonce, 'temp_1_abc');
    assert.equal(first.body.serverId, serverId);
    assert.equal((await stored(`channelId=${channelId}`)).length, 1);
    const created = eventsOf('MESSAGE_CREATE');
    assert.deepEqual(created.map((e) => e.userId).sort(), [owner.id, guest.id].sort());
    assert.equal(created[0]?.payload.nonce, 'temp_1_abc');
    assert.equal(created[0]?.payload.id, first.body.id);
    const unread = await call(guest, 'GET', `/api/unread/channel/${channelId}`);
    assert.equal(unread.body.count, 1);
  });

  test('the record carries its author and marks a reply', async () => {
    const owner = newUser();
    const { channelId } = await newChannel(owner);
    const base = { channelId, nonce: 'n1' };
    const first = await call(owner, 'POST', '/send_message', { ...base, content: 'one' });
    const reply = await call(owner, 'POST', '/send_message', {
      channelId,
      content: 'two',
      nonce: 'n2',
      replyToId: first.body.id,
      suppressNotifications: true,
    });
    assert.equal(first.body.messageType, 0);
    assert.equal(reply.body.messageType, 19);
    assert.equal(reply.body.replyToId, first.body.id);
    assert.equal(reply.body.suppressNotifications, true);
    assert.equal(reply.body.isDirect, false);
    assert.equal(reply.body.receiverId, null);
    assert.equal(reply.body.senderId, owner.id);
    assert.deepEqual((reply.body.author as Json).username, reply.body.senderUsername);
    assert.match(reply.body.id as string, /^[0-9a-f]{24}$/);
  });

  const refused: [string, Json][] = [
    ['empty content without attachments', { content: '  ' }],
    ['content over 4000 characters', { content: 'x'.repeat(4001) }],
    ['a malformed nonce', { content: 'hi', nonce: 'has space' }],
    ['a malformed reply id', { content: 'hi', replyToId: 'x' }],
    ['attachment ids that are not texts', { content: 'hi', attachmentIds: [7] }],
  ];
  for (const [what, fields] of refused) {
    test(`a send with ${what} is refused`, async () => {
      const owner = newUser();
      const { channelId } = await newChannel(owner);
      const answer = await call(owner, 'POST', '/send_message', { channelId, ...fields });
      assert.equal(answer.status, 400);
      assert.equal(answer.body.type, 'invalid_request');
      assert.equal((await stored(`channelId=${channelId}`)).length, 0);
    });
  }

  async function upload(user: User, name: string, data: string) {
    const form = new FormData();
    form.append('file', new Blob([data]), name);
    const response = await fetch(`${server.url}/api/upload`, { method: 'POST', headers: { Authorization: `Bearer ${user.token}` }, body: form });
    return ((await response.json()) as { data: { id: string; url: string } }).data;
  }

  test('attachments alone make a message; the sender\'s uploads become its records, by id or address', async () => {
    const owner = newUser();
    const guest = newUser();
    const { channelId } = await newChannel(owner, guest);
    const voice = await upload(owner, 'voice.wav', 'RIFF....WAVE');
    const notes = await upload(owner, 'notes.txt', 'hello');
    published.length = 0;
    const answer = await call(owner, 'POST', '/send_message', { channelId, content: '', attachmentIds: [voice.url, notes.id] });
    assert.equal(answer.status, 200);
    const records = [
      { id: voice.id, url: voice.url, filename: 'voice.wav', contentType: 'audio/wav', size: 12 },
      { id: notes.id, url: notes.url, filename: 'notes.txt', contentType: 'text/plain; charset=utf-8', size: 5 },
    ];
    assert.deepEqual(answer.body.attachments, records);
    assert.deepEqual(answer.body.attachmentIds, [voice.url, notes.id]);
    assert.deepEqual(eventsOf('MESSAGE_CREATE').map((e) => e.payload.attachments), [records, records]);
    assert.deepEqual((await stored(`channelId=${channelId}`))[0]?.attachments, records);
  });

  test('attachments that are not the sender\'s uploads, or without the right to attach, are refused', async () => {
    const owner = newUser();
    const guest = newUser();
    const { channelId, record } = await newChannel(owner, guest);
    const theirs = await upload(guest, 'theirs.png', 'png');
    for (const attachmentIds of [[theirs.id], [theirs.url], ['cccccccccccccccccccccccc'], ['http://elsewhere.example/files/' + theirs.id], ['../../etc/passwd']]) {
      const answer = await call(owner, 'POST', '/send_message', { channelId, content: 'look', attachmentIds });
      assert.equal(answer.status, 400, String(attachmentIds));
    }
    const own = await upload(guest, 'own.png', 'png');
    record.channels[0]?.overwrites.push({ type: 'member', targetId: guest.id, allow: '0', deny: String(1n << 13n) });
    const withoutRight = await call(guest, 'POST', '/send_message', { channelId, content: 'look', attachmentIds: [own.id] });
    assert.equal(withoutRight.status, 403);
    assert.equal((await stored(`channelId=${channelId}`)).length, 0);
  });

  test('direct messages: both users see them, each by the other one\'s id', async () => {
    const alice = newUser();
    const bob = newUser();
    const carol = newUser();
    const sent = await call(alice, 'POST', '/send_message', {
      content: 'psst',
      isDirect: true,
      receiverId: bob.id,
      nonce: 'dm1',
    });
    assert.equal(sent.status, 200);
    const message = sent.body as Message;
    const [low, high] = [alice.id, bob.id].sort();
    assert.equal(message.channelId, `dm_${low}_${high}`);
    assert.deepEqual([message.isDirect, message.serverId, message.receiverId], [true, null, bob.id]);
    for (const [reader, peer] of [
      [alice, bob],
      [bob, alice],
    ] as const) {
      const got = await page(reader, `/api/dm/${peer.id}`, 'limit=50&page=1');
      assert.deepEqual(
        got.messages.map((m) => m.id),
        [message.id],
      );
      const one = await call(reader, 'GET', `/api/dm/${peer.id}/${message.id}`);
      assert.equal(one.status, 200);
    }
    assert.deepEqual(
      eventsOf('MESSAGE_CREATE')
        .map((e) => e.userId)
        .sort(),
      [alice.id, bob.id].sort(),
    );
    const outsider = await call(carol, 'GET', `/api/dm/${alice.id}/${message.id}`);
    assert.equal(outsider.status, 404);
    const ownConversation = await page(carol, `/api/dm/${alice.id}`, 'page=1');
    assert.deepEqual(ownConversation.messages, []);
    const edit = await call(carol, 'POST', '/update_message', { message_id: message.id, content: 'x' });
    assert.equal(edit.status, 404);
    const unknown = await call(alice, 'POST', '/send_message', {
      content: 'hi',
      isDirect: true,
      receiverId: 'dddddddddddddddddddddddd',
    });
    assert.equal(unknown.status, 404);
  });
});

const VIEW_CHANNELS = 1n << 0n;
const SEND_MESSAGES = 1n << 8n;
const READ_MESSAGE_HISTORY = 1n << 9n;
const MANAGE_MESSAGES = 1n << 15n;
const ROLE = 'eeeeeeeeeeeeeeeeeeeeeeee';

describe('rights', () => {
  test('outsiders get nothing; channel overwrites limit reading, sending and who is told', async () => {
    const owner = newUser();
    const outsider = newUser();
    const hidden = newUser();
    const mute = newUser();
    const { channelId, record } = await newChannel(owner, hidden, mute);
    const channel = record.channels[0];
    assert.ok(channel);
    const deny = (user: User, flags: bigint) =>
      channel.overwrites.push({ type: 'member', targetId: user.id, allow: '0', deny: String(flags) });
    deny(hidden, VIEW_CHANNELS);
    deny(mute, SEND_MESSAGES | READ_MESSAGE_HISTORY);
    const sent = await call(owner, 'POST', '/send_message', { channelId, content: 'inside' });
    assert.equal(sent.status, 200);
    const cases: [User, string, string, Json | undefined, number][] = [
      [outsider, 'GET', `/api/messages/${channelId}?page=1`, undefined, 404],
      [outsider, 'GET', `/api/messages/${channelId}/${sent.body.id}`, undefined, 404],
      [outsider, 'POST', '/send_message', { channelId, content: 'hi' }, 404],
      [hidden, 'GET', `/api/messages/${channelId}?page=1`, undefined, 404],
      [mute, 'GET', `/api/messages/${channelId}?page=1`, undefined, 403],
      [mute, 'POST', '/send_message', { channelId, content: 'hi' }, 403],
    ];
    for (const [user, method, path, body, status] of cases) {
      const answer = await call(user, method, path, body);
      assert.equal(answer.status, status, `${method} ${path}`);
      assert.equal(answer.body.success, false);
    }
    assert.deepEqual(
      eventsOf('MESSAGE_CREATE')
        .map((e) => e.userId)
        .sort(),
      [owner.id, mute.id].sort(),
    );
    assert.equal((await stored(`channelId=${channelId}`)).length, 1);
  });

  test('only the author edits; the author or MANAGE_MESSAGES deletes; each change is told', async () => {
    const owner = newUser();
    const author = newUser();
    const other = newUser();
    const moderator = newUser();
    const { channelId, serverId } = await newChannel(owner, author, other, moderator);
    const roles = await control('POST', 'servers/roles', {
      serverId,
      roles: [{ id: ROLE, name: 'mod', permissions: String(MANAGE_MESSAGES) }],
      memberRoles: { [moderator.id]: [ROLE] },
    });
    assert.equal(roles.status, 200);
    const send = async (content: string) =>
      (await call(author, 'POST', '/send_message', { channelId, content })).body as Message;
    const first = await send('first');
    const second = await send('second');
    published.length = 0;

    const foreignEdit = await call(other, 'POST', '/update_message', {
      message_id: first.id,
      content: 'hijack',
    });
    assert.equal(foreignEdit.status, 403);
    const edit = await call(author, 'POST', '/update_message', { message_id: first.id, content: 'better' });
    assert.equal(edit.status, 200);
    assert.deepEqual([edit.body.id, edit.body.content, edit.body.isEdited], [first.id, 'better', true]);
    assert.equal(typeof edit.body.editedAt, 'string');
    assert.equal(edit.body.createdAt, first.createdAt);
    const updates = eventsOf('MESSAGE_UPDATE');
    assert.equal(updates.length, 4);
    assert.equal(updates[0]?.payload.content, 'better');

    for (const [user, id, status] of [
      [other, first.id, 403],
      [moderator, first.id, 200],
      [author, second.id, 200],
    ] as const) {
      const answer = await call(user, 'POST', '/delete_message', { message_id: id });
      assert.equal(answer.status, status);
    }
    const deletes = eventsOf('MESSAGE_DELETE').filter((e) => e.userId === owner.id);
    assert.deepEqual(
      deletes.map((e) => e.payload),
      [first, second].map((m) => ({
        id: m.id,
        channelId,
        serverId,
        isDirect: false,
        senderId: author.id,
        receiverId: null,
      })),
    );
    assert.equal((await stored(`channelId=${channelId}`)).length, 0);
    const gone = await call(owner, 'GET', `/api/messages/${channelId}/${first.id}`);
    assert.equal(gone.status, 404);
  });

  test('a reaction toggles and is told with the reacting user', async () => {
    const owner = newUser();
    const guest = newUser();
    const { channelId } = await newChannel(owner, guest);
    const message = (await call(owner, 'POST', '/send_message', { channelId, content: 'vote' })).body;
    published.length = 0;
    const react = () =>
      call(guest, 'POST', '/message_react', {
        messageId: message.id,
        reactionType: '👍',
        userName: 'spoofed',
      });
    const name = server.world.users.get(guest.id)?.name;
    const added = await react();
    assert.deepEqual(added.body.reactions, { '👍': [{ userId: guest.id, userName: name }] });
    const removed = await react();
    assert.deepEqual(removed.body.reactions, {});
    const told = published
      .filter((e) => e.userId === owner.id)
      .map((e) => [e.event, e.payload.userName, e.payload.reactionType]);
    assert.deepEqual(told, [
      ['MESSAGE_REACTION_ADD', name, '👍'],
      ['MESSAGE_REACTION_REMOVE', name, '👍'],
    ]);
  });
});

describe('send faults', () => {
  async function setup() {
    const owner = newUser();
    const { channelId } = await newChannel(owner);
    return { owner, channelId };
  }

  async function fault(body: Json) {
    const answer = await control('POST', 'messages/send-faults', body);
    assert.equal(answer.status, 201, JSON.stringify(answer.body));
  }

  test('a dropped answer: the fetch fails, yet the message is stored and told; a retry answers it', async () => {
    const { owner, channelId } = await setup();
    await fault({ mode: 'drop', count: 1, userId: owner.id });
    const send = { channelId, content: 'lost answer', nonce: 'drop-1' };
    await assert.rejects(call(owner, 'POST', '/send_message', send));
    const kept = await stored(`channelId=${channelId}`);
    assert.equal(kept.length, 1);
    assert.deepEqual(
      eventsOf('MESSAGE_CREATE').map((e) => e.payload.id),
      [kept[0]?.id],
    );
    const retry = await call(owner, 'POST', '/send_message', send);
    assert.equal(retry.status, 200);
    assert.equal(retry.body.id, kept[0]?.id);
    assert.equal(eventsOf('MESSAGE_CREATE').length, 1);
  });

  test('a delayed answer arrives after the message was stored', async () => {
    const { owner, channelId } = await setup();
    await fault({ mode: 'delay', count: 1, ms: 1000 });
    let answered = false;
    const sending = call(owner, 'POST', '/send_message', { channelId, content: 'slow' }).then((answer) => {
      answered = true;
      return answer;
    });
    for (let tries = 0; eventsOf('MESSAGE_CREATE').length === 0; tries += 1) {
      assert.ok(tries < 400, 'the delayed send was never processed');
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    assert.equal(answered, false);
    const answer = await sending;
    assert.equal(answer.status, 200);
    assert.equal(answer.body.content, 'slow');
  });

  const limits: [string, Json, Json, string | null][] = [
    [
      'a typed 429 with retryAfter in the body',
      { type: 'slowmode_active', retryAfter: 7, inBody: true },
      { message: 'Slowmode is active', type: 'slowmode_active', retryAfter: 7 },
      '7',
    ],
    ['a 429 without a type, waiting by header', { retryAfter: 2 }, { message: 'Rate limited', type: null }, '2'],
    ['a bare 429', {}, { message: 'Rate limited', type: null }, null],
  ];
  for (const [what, options, expected, header] of limits) {
    test(`${what} stores nothing and is used up`, async () => {
      const { owner, channelId } = await setup();
      await fault({ mode: 'rate-limit', count: 1, ...options });
      const limited = await call(owner, 'POST', '/send_message', { channelId, content: 'hi' });
      assert.equal(limited.status, 429);
      assert.deepEqual(limited.body, { success: false, error: expected.message, ...expected });
      assert.equal(limited.headers.get('Retry-After'), header);
      assert.equal((await stored(`channelId=${channelId}`)).length, 0);
      assert.equal(eventsOf('MESSAGE_CREATE').length, 0);
      const next = await call(owner, 'POST', '/send_message', { channelId, content: 'hi' });
      assert.equal(next.status, 200);
    });
  }

  test('a fault for another sender leaves this one alone; clearing removes it', async () => {
    const { owner, channelId } = await setup();
    const other = newUser();
    await fault({ mode: 'rate-limit', count: 5, userId: other.id });
    const mine = await call(owner, 'POST', '/send_message', { channelId, content: 'hi' });
    assert.equal(mine.status, 200);
    const cleared = await fetch(`${server.url}/__control/messages/send-faults`, { method: 'DELETE' });
    assert.equal(cleared.status, 204);
    assert.deepEqual(server.world.messages.sendFaults, []);
  });

  const malformed: Json[] = [
    { mode: 'explode', count: 1 },
    { mode: 'drop', count: 0 },
    { mode: 'delay', count: 1 },
    { mode: 'rate-limit', count: 1, type: 'Not A Type' },
    { mode: 'rate-limit', count: 1, inBody: 'yes' },
  ];
  for (const body of malformed) {
    test(`the fault ${JSON.stringify(body)} is refused`, async () => {
      const answer = await control('POST', 'messages/send-faults', body);
      assert.equal(answer.status, 400);
    });
  }
});

describe('message control calls', () => {
  test('seeding a direct conversation alternates its users and tells nobody', async () => {
    const alice = newUser();
    const bob = newUser();
    const seeded = await control('POST', 'messages/seed', { userId: alice.id, peerId: bob.id, count: 4 });
    assert.equal(seeded.status, 200);
    const messages = await stored(`userId=${bob.id}&peerId=${alice.id}`);
    assert.deepEqual(
      messages.map((m) => [m.id, m.content, m.senderId]),
      (seeded.body.ids as string[]).map((id, i) => [id, `Message ${i + 1}`, i % 2 ? bob.id : alice.id]),
    );
    assert.ok(Date.parse(messages.at(-1)?.createdAt as string) < Date.now());
    assert.deepEqual(published, []);
  });

  test('a scripted history keeps its times, authors and kinds; a mark-unread counts from it', async () => {
    const owner = newUser();
    const guest = newUser();
    const { channelId, serverId } = await newChannel(owner, guest);
    const at = (minute: number) => new Date(Date.UTC(2026, 0, 5, 9, minute)).toISOString();
    const script = [
      { authorId: owner.id, content: 'first', createdAt: at(0) },
      { authorId: guest.id, content: '', createdAt: at(1), messageType: 7, systemMessageData: { type: 'user_join' } },
      { authorId: guest.id, content: 'third', createdAt: at(2) },
      { authorId: owner.id, content: 'last', createdAt: at(3) },
    ];
    const seeded = await control('POST', 'messages/seed', { channelId, messages: [script[3], ...script.slice(0, 3)] });
    assert.equal(seeded.status, 200);
    const messages = await stored(`channelId=${channelId}`);
    assert.deepEqual(
      messages.map((m) => [m.content, m.senderId, m.createdAt, m.messageType]),
      script.map((m) => [m.content, m.authorId, m.createdAt, m.messageType ?? 0]),
    );
    assert.deepEqual(messages[1]?.systemMessageData, { type: 'user_join' });
    published.length = 0;
    const third = messages[2]?.id;
    const ack = { channelId, messageId: third, serverId, isDm: false, manual: true };
    assert.equal((await call(guest, 'POST', '/api/unread/ack', { ...ack, beforeMessage: true })).status, 200);
    assert.deepEqual((await call(guest, 'GET', `/api/unread/channel/${channelId}`)).body, { count: 2 });
    assert.deepEqual(published.map((p) => [p.userId, p.event, p.payload]), [
      [guest.id, 'MESSAGE_ACK', { channelId, messageId: third, userId: guest.id, isDm: false, manual: true, serverId }],
    ]);
    await call(guest, 'POST', '/api/unread/ack', { ...ack, messageId: messages[3]?.id, beforeMessage: false });
    assert.deepEqual((await call(guest, 'GET', `/api/unread/channel/${channelId}`)).body, { count: 1 });
    const bad = await control('POST', 'messages/seed', { channelId, messages: [{ authorId: owner.id, content: 'x', createdAt: 'soon' }] });
    assert.equal(bad.status, 400);
  });

  const refused: [string, (ids: { user: string; channel: string }) => Json, number][] = [
    ['a count over 5000', ({ channel }) => ({ channelId: channel, count: 5001 }), 400],
    ['an unknown channel', () => ({ channelId: 'ffffffffffffffffffffffff', count: 1 }), 404],
    ['an author outside the channel', ({ channel, user }) => ({ channelId: channel, count: 1, authorIds: [user] }), 400],
    ['no conversation', () => ({ count: 1 }), 400],
  ];
  for (const [what, bodyOf, status] of refused) {
    test(`seeding with ${what} is refused`, async () => {
      const owner = newUser();
      const stranger = newUser();
      const { channelId } = await newChannel(owner);
      const answer = await control('POST', 'messages/seed', bodyOf({ user: stranger.id, channel: channelId }));
      assert.equal(answer.status, status);
    });
  }
});
