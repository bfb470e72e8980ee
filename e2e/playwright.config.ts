import { defineConfig } from '@playwright/test';
import { chromiumLaunchOptions } from './lib/chromium';

export default defineConfig({
  testDir: 'tests',
  outputDir: 'out',
  globalSetup: './lib/network.ts',
  forbidOnly: !!process.env.CI,
  retries: 0,
  reporter: 'list',
  use: {
    browserName: 'chromium',
    launchOptions: chromiumLaunchOptions(),
    trace: 'retain-on-failure',
  },
});
