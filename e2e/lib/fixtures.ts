import { resolve } from 'node:path';
import { test as base } from '@playwright/test';
import { startPlatformServer, type PlatformServer } from '../../testserver/src/server';
import { startStaticServer, type StaticServer } from '../../testserver/src/staticServer';

const built = (folder: string) => resolve(import.meta.dirname, '../../web', folder);

interface WorkerFixtures {
  webClient: StaticServer;
  /** The test pages (web/dist-probe, built by "npm run build:probe" in web/; see lib/probe.ts). */
  probes: StaticServer;
  /** The local platform server, on a free loopback port unless platformPort names one; its mails
   * link to webClient. */
  platform: PlatformServer;
  /** 0: a free port. The built web client calls 8787 (its built-in address). */
  platformPort: number;
}

type StaticSite = [
  (fixtures: object, use: (server: StaticServer) => Promise<void>) => Promise<void>,
  { scope: 'worker' },
];

/** A worker's static server of one built folder of web/. */
function staticSite(root: string): StaticSite {
  return [
    // Playwright reads a fixture's needs from this pattern, so it stays even when empty.
    async ({}, use) => {
      const server = await startStaticServer(root);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ];
}

// One server of each kind per worker, started only when a test asks for it; every test's baseURL
// points at the web client.
export const test = base.extend<object, WorkerFixtures>({
  webClient: staticSite(built('dist')),
  probes: staticSite(built('dist-probe')),
  platformPort: [0, { scope: 'worker', option: true }],
  platform: [
    async ({ platformPort, webClient }, use) => {
      const server = await startPlatformServer({ port: platformPort, webClientUrl: webClient.url });
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  baseURL: async ({ webClient }, use) => use(webClient.url),
});

export { expect } from '@playwright/test';
