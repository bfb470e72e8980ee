import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';
import Database from 'better-sqlite3';
import { startPlatformServer, type PlatformServer } from '../server';
import { restCall } from '../testing/client';
import { createTokenSigner } from '../tokens';
import { openDatabase } from './database';
import { openDataFolder, type DataFolder } from './dataFolder';
import { MIGRATIONS, SCHEMA_VERSION } from './schema';

type Json = Record<string, any>;

let dir: string;
let folder: DataFolder;
let running: PlatformServer | null = null;

beforeEach(() => {
  dir = mkdtempSync(join(tmpdir(), 'vornel-world-'));
  const opened = openDataFolder(join(dir, 'vornel-platform'));
  assert.ok(opened.ok);
  folder = opened.folder;
});
afterEach(async () => {
  await running?.close();
  running = null;
  rmSync(dir, { recursive: true, force: true });
});

/** The run command's server on the data folder; a second call is a restart. */
async function start(): Promise<PlatformServer> {
  await running?.close();
  running = await startPlatformServer({
    database: folder.database,
    tokens: createTokenSigner(folder.tokenKey),
  });
  return running;
}

const rest = (method: string, path: string, body?: unknown, token?: string) =>
  restCall(running!.url, method, path, body, token);

async function signedInAccount() {
  const account = { username: 'ana', email: 'ana@example.test', password: 'correct horse' };
  assert.equal((await rest('POST', '/__control/auth/users', account)).status, 201);
  const login = await rest('POST', '/api/auth/login', account);
  assert.equal(login.status, 200);
  return login.body as { accessToken: string; refreshToken: string };
}

describe('the world in a database file', () => {
  test('folder and files are for their owner only', () => {
    const mode = (name: string) => statSync(join(dir, 'vornel-platform', name)).mode & 0o777;
    assert.deepEqual([mode('.'), mode('world.db'), mode('token.key')], [0o700, 0o600, 0o600]);
    const again = openDataFolder(join(dir, 'vornel-platform'));
    assert.ok(again.ok);
    assert.deepEqual(again.folder.tokenKey, folder.tokenKey);
  });

  test('a restart keeps the account, its session, its servers and its messages', async () => {
    await start();
    const { accessToken, refreshToken } = await signedInAccount();
    const created = await rest('POST', '/create_server', { name: 'Guild' }, accessToken);
    assert.equal(created.status, 201);
    const serverId = created.body.server_id as string;
    const channelId = created.body.server_ready.server.defaultChannelId as string;
    const send = { channelId, content: 'kept **bold**' };
    const sent = await rest('POST', '/send_message', send, accessToken);
    assert.equal(sent.status, 200, JSON.stringify(sent.body));
    const reacted = await rest(
      'POST',
      '/message_react',
      { messageId: sent.body.message?.id ?? sent.body.id, reactionType: '👍' },
      accessToken,
    );
    assert.equal(reacted.status, 200, JSON.stringify(reacted.body));

    await start();
    const refreshed = await rest('POST', '/api/auth/refresh', { refreshToken });
    assert.equal(refreshed.status, 200, JSON.stringify(refreshed.body));
    // The key outlived the restart, so the token minted before it still signs in.
    assert.equal((await rest('GET', '/api/auth/status', undefined, accessToken)).status, 200);
    const token = refreshed.body.accessToken as string;
    const invite = await rest('GET', `/get_invite_code?server_id=${serverId}`, undefined, token);
    assert.equal(invite.status, 200, JSON.stringify(invite.body));
    assert.equal(invite.body.invite_code, created.body.invite_code);
    const page = await rest('GET', `/api/messages/${channelId}`, undefined, token);
    assert.deepEqual(
      page.body.messages.map((m: Json) => [m.content, Object.keys(m.reactions)]),
      [['kept **bold**', ['👍']]],
    );
  });

  test('a failed request writes nothing, in the file or in memory', async () => {
    const server = await start();
    server.world.mail.send = () => {
      throw new Error('mail down');
    };
    const account = { username: 'bo', email: 'bo@example.test', password: 'correct horse' };
    assert.equal((await rest('POST', '/api/auth/register', account)).status, 500);
    const taken = async () => (await rest('GET', '/check_username?username=bo')).body.exists;
    assert.equal(await taken(), false);
    await start();
    assert.equal(await taken(), false);
  });
});

describe('opening a database', () => {
  test('an empty file gets the whole schema', () => {
    const opened = openDatabase(folder.database);
    assert.ok(opened.ok);
    assert.equal(opened.db.pragma('user_version', { simple: true }), SCHEMA_VERSION);
    assert.equal(opened.db.pragma('journal_mode', { simple: true }), 'wal');
    assert.equal(opened.db.pragma('foreign_keys', { simple: true }), 1);
    opened.db.close();
  });

  test('a database of the previous version is brought up to date, records kept', async () => {
    const old = new Database(folder.database);
    old.exec(MIGRATIONS.slice(0, SCHEMA_VERSION - 1).join(';'));
    old.pragma(`user_version = ${SCHEMA_VERSION - 1}`);
    old.close();
    await start();
    await signedInAccount();
    await start();
    assert.equal((await rest('GET', '/check_username?username=ana')).body.exists, true);
    const opened = openDatabase(folder.database);
    assert.ok(opened.ok);
    assert.equal(opened.db.pragma('user_version', { simple: true }), SCHEMA_VERSION);
    opened.db.close();
  });

  const refusals: [string, (path: string) => void, RegExp][] = [
    ['not a database', (path) => writeFileSync(path, 'x'.repeat(4096)), /cannot be read/],
    [
      'newer schema',
      (path) => {
        const db = new Database(path);
        db.pragma(`user_version = ${SCHEMA_VERSION + 1}`);
        db.close();
      },
      /newer than this server's/,
    ],
  ];
  for (const [name, spoil, reason] of refusals) {
    test(`${name}: the server refuses to start and leaves the file as it is`, async () => {
      spoil(folder.database);
      const before = readFileSync(folder.database);
      await assert.rejects(start(), (error: Error) => {
        assert.match(error.message, reason);
        assert.ok(error.message.includes(folder.database), error.message);
        return true;
      });
      assert.deepEqual(readFileSync(folder.database), before);
    });
  }
});
