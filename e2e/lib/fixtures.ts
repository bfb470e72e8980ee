import { resolve } from 'node:path';
import { test as base } from '@playwright/test';
import { startPlatformServer, type PlatformServer } from '../../testserver/src/server';
import { startStaticServer, type StaticServer } from './staticServer';

const DIST = resolve(import.meta.dirname, '../../web/dist');
const PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-probe');
const AUTH_PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-auth-probe');
const GATEWAY_PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-gateway-probe');
const SERVERS_PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-servers-probe');
const CHANNELS_PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-channels-probe');
const MESSAGES_PROBE_DIST = resolve(import.meta.dirname, '../../web/dist-messages-probe');

interface WorkerFixtures {
  webClient: StaticServer;
  /** The apiFetch test page (web/dist-probe, built by "npm run build:probe" in web/). */
  apiProbe: StaticServer;
  /** The authentication test page (web/dist-auth-probe, built by the same script). */
  authProbe: StaticServer;
  /** The gateway test page (web/dist-gateway-probe, built by the same script). */
  gatewayProbe: StaticServer;
  /** The server store test page (web/dist-servers-probe, built by the same script). */
  serversProbe: StaticServer;
  /** The channel and member store test page (web/dist-channels-probe, built by the same script). */
  channelsProbe: StaticServer;
  /** The message buffer test page (web/dist-messages-probe, built by the same script). */
  messagesProbe: StaticServer;
  /** The local platform server, on a free loopback port unless platformPort names one. */
  platform: PlatformServer;
  /** 0: a free port. The built web client calls 8787 (its built-in address). */
  platformPort: number;
}

// One server of each kind per worker, started only when a test asks for it; every test's baseURL
// points at the web client.
export const test = base.extend<object, WorkerFixtures>({
  webClient: [
    // Playwright reads a fixture's needs from this pattern, so it stays even when empty.
    async ({}, use) => {
      const server = await startStaticServer(DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  apiProbe: [
    async ({}, use) => {
      const server = await startStaticServer(PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  authProbe: [
    async ({}, use) => {
      const server = await startStaticServer(AUTH_PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  gatewayProbe: [
    async ({}, use) => {
      const server = await startStaticServer(GATEWAY_PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  platformPort: [0, { scope: 'worker', option: true }],
  serversProbe: [
    async ({}, use) => {
      const server = await startStaticServer(SERVERS_PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  channelsProbe: [
    async ({}, use) => {
      const server = await startStaticServer(CHANNELS_PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  messagesProbe: [
    async ({}, use) => {
      const server = await startStaticServer(MESSAGES_PROBE_DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  platform: [
    async ({ platformPort }, use) => {
      const server = await startPlatformServer({ port: platformPort });
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  baseURL: async ({ webClient }, use) => use(webClient.url),
});

export { expect } from '@playwright/test';
