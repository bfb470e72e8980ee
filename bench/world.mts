// The platform server's world in SQLite against the world that lived only in memory (the last
// commit before the move, IN_MEMORY_WORLD below, extracted to a temporary folder), same run,
// interleaved rounds: message sends and 50-message history pages through the REST routes, in
// requests per second with 16 in flight; then the database size for 100,000 seeded messages.
//
//   testserver/node_modules/.bin/tsx bench/world.mts            (full run)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/world.mts  (a few requests, for CI)
//
// Needs `scripts/setup` (npm installs) and git (the in-memory world comes from the history).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { openDataFolder } from '../testserver/src/db/dataFolder';
import { startPlatformServer as startSqlite } from '../testserver/src/server';
import { createTokenSigner } from '../testserver/src/tokens';
import { median, top } from './lib.mts';

const IN_MEMORY_WORLD = 'b591d18';
const smoke = process.env.BENCH_SMOKE === '1';
const ROUNDS = smoke ? 2 : 7;
const PER_ROUND = smoke ? 32 : 2000;
const IN_FLIGHT = 16;
const SIZE_MESSAGES = smoke ? 5000 : 100_000;
const SEED_BATCH = 5000;

interface Server {
  url: string;
  world: { addUser(fields: { username: string; email: string; name: string }): { id: string } };
  tokens: { sign(user: { id: string }, seconds: number): string };
  close(): Promise<void>;
}
type Start = (options: Record<string, unknown>) => Promise<Server>;

const scratch = mkdtempSync(join(tmpdir(), 'vornel-bench-world-'));

/** The in-memory world's startPlatformServer, from the history, beside this checkout's modules. */
async function inMemoryWorld(): Promise<Start> {
  const old = join(scratch, 'old');
  execFileSync('mkdir', ['-p', old]);
  const archive = execFileSync('git', [
    '-C', top, 'archive', IN_MEMORY_WORLD, 'testserver/src', 'web/src/lib',
  ]);
  execFileSync('tar', ['-x', '-C', old], { input: archive });
  symlinkSync(resolve(top, 'testserver/node_modules'), join(old, 'testserver/node_modules'));
  const module = await import(join(old, 'testserver/src/server.ts'));
  return (module as { startPlatformServer: Start }).startPlatformServer;
}

async function call(url: string, token: string, path: string, body?: unknown) {
  const response = await fetch(`${url}${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return (await response.json()) as Record<string, any>;
}

interface Target {
  server: Server;
  token: string;
  channelId: string;
}

async function prepare(server: Server): Promise<Target> {
  const user = server.world.addUser({
    username: 'bench',
    email: 'bench@example.invalid',
    name: 'bench',
  });
  const token = server.tokens.sign(user, 3600);
  const created = await call(server.url, token, '/create_server', { name: 'Bench' });
  return { server, token, channelId: created.server_ready.server.defaultChannelId };
}

/** Requests per second of `count` requests made by `request`, IN_FLIGHT at a time. */
async function rate(count: number, request: (i: number) => Promise<unknown>): Promise<number> {
  let next = 0;
  const started = performance.now();
  await Promise.all(
    Array.from({ length: IN_FLIGHT }, async () => {
      while (next < count) await request(next++);
    }),
  );
  return count / ((performance.now() - started) / 1000);
}

const sends = ({ server, token, channelId }: Target) =>
  rate(PER_ROUND, (i) =>
    call(server.url, token, '/send_message', { channelId, content: `message ${i}` }));
const pages = ({ server, token, channelId }: Target) =>
  rate(PER_ROUND, () => call(server.url, token, `/api/messages/${channelId}?limit=50`));

async function throughput() {
  const memory = await prepare(await (await inMemoryWorld())({}));
  const folder = openDataFolder(join(scratch, 'sqlite'));
  if (!folder.ok) throw new Error(folder.message);
  const sqlite = await prepare(
    (await startSqlite({
      database: folder.folder.database,
      tokens: createTokenSigner(folder.folder.tokenKey),
    })) as unknown as Server,
  );
  const figures = { memorySend: [], sqliteSend: [], memoryPage: [], sqlitePage: [] } as Record<
    string,
    number[]
  >;
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      figures.memorySend!.push(await sends(memory));
      figures.sqliteSend!.push(await sends(sqlite));
      figures.memoryPage!.push(await pages(memory));
      figures.sqlitePage!.push(await pages(sqlite));
    }
  } finally {
    await memory.server.close();
    await sqlite.server.close();
  }
  const row = (what: string, memoryRates: number[], sqliteRates: number[]) => {
    const m = median(memoryRates);
    const s = median(sqliteRates);
    console.log(
      `${what.padEnd(22)} in memory ${m.toFixed(0).padStart(6)} req/s   SQLite file ` +
        `${s.toFixed(0).padStart(6)} req/s   ratio ${(s / m).toFixed(2)}`,
    );
  };
  console.log(`medians of ${ROUNDS} rounds of ${PER_ROUND} requests, ${IN_FLIGHT} in flight`);
  row('send_message', figures.memorySend!, figures.sqliteSend!);
  row('history page of 50', figures.memoryPage!, figures.sqlitePage!);
}

async function size() {
  const folder = openDataFolder(join(scratch, 'size'));
  if (!folder.ok) throw new Error(folder.message);
  const { database, tokenKey } = folder.folder;
  const tokens = createTokenSigner(tokenKey);
  const server = (await startSqlite({ database, tokens })) as unknown as Server;
  const empty = statSync(database).size;
  const { channelId } = await prepare(server);
  for (let seeded = 0; seeded < SIZE_MESSAGES; seeded += SEED_BATCH) {
    const response = await fetch(`${server.url}/__control/messages/seed`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ channelId, count: SEED_BATCH }),
    });
    if (!response.ok) throw new Error(`seed: ${response.status}`);
  }
  // Closing folds the write-ahead log into the file.
  await server.close();
  const bytes = statSync(database).size;
  console.log(
    `database for ${SIZE_MESSAGES} seeded messages: ${(bytes / 1024 / 1024).toFixed(1)} MiB ` +
      `(${((bytes - empty) / SIZE_MESSAGES).toFixed(0)} bytes a message)`,
  );
}

try {
  await throughput();
  await size();
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
