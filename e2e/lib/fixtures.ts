import { resolve } from 'node:path';
import { test as base } from '@playwright/test';
import { startStaticServer, type StaticServer } from './staticServer';

const DIST = resolve(import.meta.dirname, '../../web/dist');

// One server per worker; every test's baseURL points at it.
export const test = base.extend<object, { webClient: StaticServer }>({
  webClient: [
    // Playwright reads a fixture's needs from this pattern, so it stays even when empty.
    async ({}, use) => {
      const server = await startStaticServer(DIST);
      await use(server);
      await server.close();
    },
    { scope: 'worker' },
  ],
  baseURL: async ({ webClient }, use) => use(webClient.url),
});

export { expect } from '@playwright/test';
