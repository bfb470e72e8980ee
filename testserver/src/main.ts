// Starts the local platform server: `tsx src/main.ts [--port N] [--data DIR | --memory] [--web DIR]
// [--web-url URL]`. The port defaults to 8787, the web client's default REST base; the world is
// kept in the data folder, by default $XDG_DATA_HOME/vornel-platform. With --web it also serves
// that built web client on the next port, where mailed links lead unless --web-url names another
// address. The first start, which makes the database, seeds a small community and prints its
// sign-in. With --memory (for suites that run the program) the world lives in memory, unseeded,
// and ends with the process. The media server that calls are sent to and the key its tokens are
// signed with come from VORNEL_MEDIA_URL, VORNEL_MEDIA_API_KEY and VORNEL_MEDIA_API_SECRET (without
// a secret one is drawn at each start). Stops on SIGINT or SIGTERM.
import { parseArgs } from 'node:util';
import { defaultDataFolder, openDataFolder, type DataFolder } from './db/dataFolder';
import { seedCommunity } from './seed/community';
import { startPlatformServer } from './server';
import { startStaticServer } from './staticServer';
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

const { values } = parseArgs({
  options: {
    port: { type: 'string' },
    data: { type: 'string' },
    memory: { type: 'boolean' },
    web: { type: 'string' },
    'web-url': { type: 'string' },
  },
});
const port = portFrom(values.port);
const webPort = port === 0 ? 0 : port + 1;
const webClientUrl = values['web-url'] ?? `http://127.0.0.1:${webPort}`;
function kept(): DataFolder {
  const opened = openDataFolder(values.data ?? defaultDataFolder());
  if (!opened.ok) fail(`cannot start: ${opened.message}`, 1);
  return opened.folder;
}

const folder = values.memory ? null : kept();
const env = process.env;
const media = {
  ...(env.VORNEL_MEDIA_URL && { url: env.VORNEL_MEDIA_URL }),
  ...(env.VORNEL_MEDIA_API_KEY && { apiKey: env.VORNEL_MEDIA_API_KEY }),
  ...(env.VORNEL_MEDIA_API_SECRET && { apiSecret: env.VORNEL_MEDIA_API_SECRET }),
};
const server = await startPlatformServer({
  port,
  webClientUrl,
  media,
  // The VPN service signs device tokens under its own domain of the same key.
  ...(folder && { database: folder.database, tokens: createTokenSigner(folder.tokenKey), vpnKey: folder.tokenKey }),
}).catch((error: unknown) =>
  fail(`cannot start: ${error instanceof Error ? error.message : String(error)}`, 1));
const where = folder ? folder.database : 'memory';
console.log(`[testserver] listening on ${server.url}, world in ${where}`);
if (folder?.created) {
  const { world } = server;
  const seeded = world.store.run(() => seedCommunity(world));
  console.log(
    `[testserver] first start: seeded the community "${seeded.serverName}". Sign in as ` +
      `${seeded.email} with the password ${seeded.password}`,
  );
}
const web =
  values.web === undefined
    ? null
    : await startStaticServer(values.web, webPort).catch((error: unknown) =>
        fail(`cannot serve ${values.web}: ${error instanceof Error ? error.message : error}`, 1));
if (web) console.log(`[testserver] web client on ${web.url}`);

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    Promise.all([server.close(), web?.close()]).finally(() => process.exit(0));
  });
}
