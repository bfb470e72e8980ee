// Starts the local platform server: `tsx src/main.ts [--port N] [--data DIR]` (default 8787, the
// web client's default REST base; the world is kept in DIR, by default
// $XDG_DATA_HOME/vornel-platform). Stops on SIGINT or SIGTERM.
import { parseArgs } from 'node:util';
import { defaultDataFolder, openDataFolder } from './db/dataFolder';
import { startPlatformServer } from './server';
import { createTokenSigner } from './tokens';

const DEFAULT_PORT = 8787;

function fail(message: string, code: number): never {
  console.error(`[testserver] ${message}`);
  process.exit(code);
}

function portFrom(text: string | undefined): number {
  if (text === undefined) return DEFAULT_PORT;
  if (!/^\d{1,5}$/.test(text) || Number(text) > 65535) fail(`invalid port "${text}"`, 2);
  return Number(text);
}

const { values } = parseArgs({ options: { port: { type: 'string' }, data: { type: 'string' } } });
const port = portFrom(values.port);
const opened = openDataFolder(values.data ?? defaultDataFolder());
if (!opened.ok) fail(`cannot start: ${opened.message}`, 1);
const { database, tokenKey } = opened.folder;
const server = await startPlatformServer({
  port,
  database,
  tokens: createTokenSigner(tokenKey),
}).catch((error: unknown) =>
  fail(`cannot start: ${error instanceof Error ? error.message : String(error)}`, 1));
console.log(`[testserver] listening on ${server.url}, world in ${database}`);

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    server.close().finally(() => process.exit(0));
  });
}
