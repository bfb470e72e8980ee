import { defineConfig } from '@playwright/test';
import { chromiumLaunchOptions } from './lib/chromium';

// scripts/gallery runs this: it photographs every page (gallery/*.spec.ts) instead of testing.
export default defineConfig({
  testDir: 'gallery',
  outputDir: 'out-gallery',
  globalSetup: './lib/network.ts',
  fullyParallel: true,
  workers: 4,
  retries: 0,
  reporter: 'line',
  timeout: 60_000,
  use: {
    browserName: 'chromium',
    launchOptions: chromiumLaunchOptions(),
  },
});
