// The Voice & Video settings in Chromium with its fake microphone and camera: the devices listed
// with their labels and a lost selection falling back to the default, the microphone test ending
// after 5 s with a level, a damaged stored record repaired, and the settings kept through a reload.
import type { Page } from '@playwright/test';
import { pointAt, seedStoredSession } from '../lib/app';
import { FAKE_MEDIA_ARGS } from '../lib/calls';
import { chromiumLaunchOptions } from '../lib/chromium';
import { expect, test } from '../lib/fixtures';

const launch = chromiumLaunchOptions();
test.use({
  launchOptions: {
    ...launch,
    args: [...(launch.args ?? []), ...FAKE_MEDIA_ARGS, '--autoplay-policy=no-user-gesture-required'],
  },
});

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

const SETTINGS_KEY = 'livekit-settings';

/** Signed in, with `record` as the stored settings before the client first loads. */
async function openTab(page: Page, platform: Parameters<typeof seedStoredSession>[1], baseURL: string, record?: unknown) {
  await seedStoredSession(page, platform, baseURL);
  if (record !== undefined) {
    await page.evaluate(([key, value]) => localStorage.setItem(key, value), [SETTINGS_KEY, JSON.stringify(record)] as const);
  }
  await page.goto('/settings');
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Voice & Video' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Voice & Video' })).toBeVisible();
}

async function stored(page: Page): Promise<{ state: Record<string, any>; version: number } | null> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), SETTINGS_KEY);
}

const microphone = (page: Page) => page.getByRole('combobox', { name: 'Microphone' });

test('the fake devices are listed by name, and an unplugged microphone falls back to the default', async ({ page, platform, baseURL }) => {
  await openTab(page, platform, baseURL!, {
    state: { selectedAudioInput: 'unplugged-usb-mic', selectedVideoInput: 'unplugged-camera' },
    version: 2,
  });
  await expect(microphone(page)).toHaveValue('default');
  const names = await microphone(page).locator('option').allTextContents();
  expect(names[0]).toBe('Select Microphone');
  expect(names.slice(1).length).toBeGreaterThan(0);
  for (const name of names.slice(1)) expect(name).not.toMatch(/^Microphone /);
  const camera = page.getByRole('combobox', { name: 'Camera' });
  const cameras = await camera.locator('option').evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value));
  expect(cameras.length).toBeGreaterThan(1);
  await expect(camera).toHaveValue(cameras[1]!);
  await expect.poll(async () => (await stored(page))?.state.selectedAudioInput).toBe('default');
  expect((await stored(page))?.version).toBe(2);

  // The camera test shows the fake camera's picture with its size and rate.
  await page.getByRole('button', { name: 'Test' }).nth(1).click();
  await expect(page.locator('figure.vn-av-figure figcaption')).toHaveText(/^\d+x\d+ @ \d+(\.\d+)? fps$/);
  await expect.poll(() => page.locator('video.vn-av-preview').evaluate((v) => (v as HTMLVideoElement).videoWidth)).toBeGreaterThan(0);
  await page.getByRole('button', { name: 'Stop' }).click();
  await expect(page.locator('video.vn-av-preview')).toHaveCount(0);
});

test('the microphone test ends by itself after 5 s with a level, and its recording plays', async ({ page, platform, baseURL }) => {
  await page.clock.install();
  await openTab(page, platform, baseURL!);
  await expect(microphone(page)).toHaveValue('default');

  await page.getByRole('button', { name: 'Test' }).first().click();
  const started = await page.evaluate(() => Date.now());
  await expect(page.getByRole('status').filter({ hasText: 'Recording...' })).toBeVisible();
  const meter = page.getByRole('meter', { name: 'Microphone level' });
  // The fake microphone beeps: the meter rises above the working threshold before the test ends.
  await expect
    .poll(async () => Number(await meter.getAttribute('aria-valuenow')), { intervals: [20] })
    .toBeGreaterThan(5);

  const elapsed = (await page.evaluate(() => Date.now())) - started;
  expect(elapsed).toBeLessThan(4900);
  await page.clock.runFor(4900 - elapsed);
  await expect(page.getByRole('button', { name: 'Stop' })).toBeVisible();
  await page.clock.runFor(200);
  await expect(page.getByRole('status').filter({ hasText: 'Recording...' })).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Test' }).first()).toBeVisible();
  await expect(page.getByRole('img', { name: 'Working' })).toBeVisible();
  expect(Number(await meter.getAttribute('aria-valuenow'))).toBeGreaterThan(5);

  const play = page.getByRole('button', { name: 'Play Recording' });
  await expect(play).toBeVisible();
  const address = await page.evaluate(() => {
    const audio = HTMLMediaElement.prototype.play;
    const played: string[] = [];
    (window as unknown as { played: string[] }).played = played;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      played.push(this.src);
      return audio.call(this);
    };
    return played;
  });
  expect(address).toEqual([]);
  await play.click();
  const played = await page.evaluate(() => (window as unknown as { played: string[] }).played);
  expect(played).toHaveLength(1);
  expect(played[0]).toMatch(/^blob:/);

  // Leaving the tab gives the recording's object address back.
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Sessions' }).click();
  await expect
    .poll(() => page.evaluate((url) => fetch(url).then(() => 'readable', () => 'revoked'), played[0]!))
    .toBe('revoked');
});

test('a damaged stored record is repaired on load and written back whole', async ({ page, platform, baseURL }) => {
  await openTab(page, platform, baseURL!, {
    state: {
      audioSettings: { speakerVolume: 'loud', microphoneVolume: 40, echoCancellation: false, sampleRate: 16000 },
      pushToTalk: { enabled: true, key: 'KeyV', releaseDelay: 300 },
    },
    version: 2,
  });
  await expect(page.getByRole('slider', { name: 'Volume' })).toHaveValue('75');
  await page.getByRole('tab', { name: 'Audio' }).click();
  await expect(page.getByRole('switch', { name: 'Echo Cancellation' })).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByRole('switch', { name: /Enable Push to Talk/ })).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByRole('combobox', { name: 'Sample Rate' })).toHaveValue('16000');
  // The device fallback at opening is a change, so the repaired record is stored.
  await expect.poll(async () => (await stored(page))?.state.audioSettings.speakerVolume).toBe(75);
  const record = await stored(page);
  expect(record?.version).toBe(2);
  expect(record?.state.audioSettings).toMatchObject({ microphoneVolume: 75, echoCancellation: true, noiseSuppression: true, autoGainControl: true });
  expect(record?.state.pushToTalk).toEqual({ enabled: true, key: 'KeyV', releaseDelay: 300 });

  await page.evaluate((key) => localStorage.setItem(key, '{"state": {'), SETTINGS_KEY);
  await page.reload();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Voice & Video' }).click();
  await page.getByRole('tab', { name: 'Audio' }).click();
  await expect(page.getByRole('switch', { name: /Enable Push to Talk/ })).toHaveAttribute('aria-checked', 'false');
});

test('the four tabs change settings that survive a reload, and reset keeps push-to-talk', async ({ page, platform, baseURL }) => {
  await openTab(page, platform, baseURL!);
  await expect(page.getByRole('tab')).toHaveText(['Devices', 'Audio', 'Video', 'Info']);
  await page.getByRole('slider', { name: 'Volume' }).fill('40');
  await page.getByRole('tab', { name: 'Audio' }).click();
  await page.getByRole('switch', { name: 'Noise Suppression' }).click();
  await page.getByRole('switch', { name: /Enable Push to Talk/ }).click();
  await page.getByRole('slider', { name: /Release Delay/ }).fill('350');
  await expect(page.getByText('350ms')).toBeVisible();
  await page.getByRole('tab', { name: 'Video' }).click();
  await page.getByRole('combobox', { name: 'Resolution' }).first().selectOption('480p');
  await page.getByRole('switch', { name: /Low Bandwidth Mode/ }).click();
  await page.getByRole('tab', { name: 'Info' }).click();
  await expect(page.getByText('Camera: Max 1920x1080 @ 30fps')).toBeVisible();
  await expect(page.getByText(/^Audio Codecs: .*opus/)).toBeVisible();
  await expect.poll(async () => (await stored(page))?.state.qualitySettings.lowBandwidthMode).toBe(true);

  await page.reload();
  await page.getByRole('navigation', { name: 'Settings' }).getByRole('button', { name: 'Voice & Video' }).click();
  await expect(page.getByRole('slider', { name: 'Volume' })).toHaveValue('40');
  await page.getByRole('tab', { name: 'Audio' }).click();
  await expect(page.getByRole('switch', { name: 'Noise Suppression' })).toHaveAttribute('aria-checked', 'false');
  await expect(page.getByRole('slider', { name: /Release Delay/ })).toHaveValue('350');

  await page.getByRole('button', { name: 'Reset to Defaults' }).click();
  await expect(page.getByRole('switch', { name: 'Noise Suppression' })).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByRole('slider', { name: /Release Delay/ })).toHaveValue('350');
  await page.getByRole('tab', { name: 'Devices' }).click();
  await expect(page.getByRole('slider', { name: 'Volume' })).toHaveValue('75');
  await expect.poll(async () => (await stored(page))?.state.pushToTalk).toEqual({ enabled: true, key: 'KeyT', releaseDelay: 350 });
});

test('the speaker test plays in one ear for 3 s and is then counted as heard', async ({ page, platform, baseURL }) => {
  await page.clock.install();
  await openTab(page, platform, baseURL!);
  const speakers = page.getByRole('region', { name: 'Speakers' });
  await expect(speakers.getByRole('combobox')).not.toHaveValue('');
  await speakers.getByRole('button', { name: 'Right' }).click();
  await expect(speakers.getByRole('button', { name: 'Right' })).toHaveAttribute('aria-pressed', 'true');
  await expect(speakers.getByRole('button', { name: 'Left' })).toBeDisabled();
  await page.clock.runFor(3000);
  await expect(speakers.getByRole('img', { name: 'Working' })).toBeVisible();
  await expect(speakers.getByRole('button', { name: 'Left' })).toBeEnabled();
  await expect(speakers.getByRole('button', { name: 'Right' })).toHaveAttribute('aria-pressed', 'false');
});
