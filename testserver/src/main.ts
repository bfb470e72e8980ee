// Starts the local platform server: `tsx src/main.ts [--port N]` (default 8787, the web client's
// default REST base). Stops on SIGINT or SIGTERM.
import { parseArgs } from 'node:util';
import { startPlatformServer } from './server';

const DEFAULT_PORT = 8787;

function portFrom(text: string | undefined): number {
  if (text === undefined) return DEFAULT_PORT;
  if (!/^\d{1,5}$/.test(text) || Number(text) > 65535) {
    console.error(`[testserver] invalid port "${text}"`);
    process.exit(2);
  }
  return Number(text);
}

const { values } = parseArgs({ options: { port: { type: 'string' } } });
const server = await startPlatformServer({ port: portFrom(values.port) }).catch(
  (error: unknown) => {
    console.error(
      `[testserver] cannot start: ${error instanceof Error ? error.message : String(error)}`,
    );
    process.exit(1);
  },
);
console.log(`[testserver] listening on ${server.url}`);

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => {
    server.close().finally(() => process.exit(0));
  });
}
