import { defineConfig } from '@playwright/test';
import { FAKE_MEDIA_ARGS } from './lib/calls';
import { chromiumLaunchOptions } from './lib/chromium';

const launch = chromiumLaunchOptions();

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
    // The fake microphone and camera, so the Voice & Video pages show devices and a test.
    launchOptions: { ...launch, args: [...(launch.args ?? []), ...FAKE_MEDIA_ARGS] },
  },
});
