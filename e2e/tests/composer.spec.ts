// The composer on a seeded channel against the local platform server: a mention chosen from the
// autocomplete, the draft through a reload, typing seen from a second browser, and a voice
// message from Chromium's fake microphone that arrives as a playable file.
import type { Page } from '@playwright/test';
import { chromiumLaunchOptions } from '../lib/chromium';
import { expect, test } from '../lib/fixtures';
import { storedMessages } from '../lib/platform';
import { openSignedIn, probeCalls, type SigningInPage } from '../lib/probe';
import { seedTimeline, SCRIPT, type SeededTimeline } from '../lib/timeline';

const call = probeCalls('composerProbe');
const composerPage: SigningInPage = { name: 'composerProbe', signedIn: (page) => call(page, 'connected') };
const launch = chromiumLaunchOptions();

test.use({
  launchOptions: { ...launch, args: [...(launch.args ?? []), '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] },
});

let seeded: SeededTimeline;

async function openAs(
  page: Page,
  account: SeededTimeline['owner'],
  probes: Parameters<typeof openSignedIn>[1],
  platform: Parameters<typeof openSignedIn>[2],
  rows = SCRIPT.length,
) {
  await openSignedIn(page, probes, platform, account, composerPage);
  await call(page, 'open', seeded.channelId, seeded.serverId);
  await expect(page.locator('[data-message-id]')).toHaveCount(rows);
}

const field = (page: Page) => page.getByRole('combobox');

test.beforeEach(async ({ page, probes, platform }) => {
  seeded = await seedTimeline(platform);
  await openAs(page, seeded.owner, probes, platform);
});

test('a mention chosen from the autocomplete is sent and shows as a pill', async ({ page, platform }) => {
  await field(page).click();
  await page.keyboard.type('see you there @Bo');
  const option = page.getByRole('option', { name: new RegExp(`@${seeded.member.username}`) });
  await expect(option).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(field(page)).toHaveValue(`see you there <@${seeded.member.id}> `);
  await page.keyboard.type('tonight');
  await page.keyboard.press('Enter');
  await expect(field(page)).toHaveValue('');
  const sent = page.locator('[data-message-id]').last();
  await expect(sent.locator('.md-mention')).toBeVisible();
  await expect(sent).toContainText('see you there');
  await expect.poll(async () => (await storedMessages(platform, seeded.channelId)).at(-1)?.content).toBe(`see you there <@${seeded.member.id}> tonight`);
  await expect.poll(async () => (await call(page, 'view')).pending).toBe(0);
});

test('a slash command sends its text and a draft survives a reload', async ({ page, platform, probes }) => {
  await field(page).fill('/shrug fine');
  await field(page).press('Escape');
  await field(page).press('Enter');
  await expect.poll(async () => (await storedMessages(platform, seeded.channelId)).at(-1)?.content).toBe('fine ¯\\_(ツ)_/¯');

  await field(page).click();
  await page.keyboard.type('half a thought');
  await expect.poll(() => page.evaluate((key) => localStorage.getItem(key), `vornel-drafts:${seeded.owner.id}`)).toContain('half a thought');
  await page.reload();
  await openAs(page, seeded.owner, probes, platform, SCRIPT.length + 1);
  await expect(field(page)).toHaveValue('half a thought');
});

test('typing shows in a second browser, under the name the server keeps', async ({ page, browser, probes, platform }) => {
  const other = await browser.newContext();
  const second = await other.newPage();
  await openAs(second, seeded.member, probes, platform);
  await field(page).click();
  await page.keyboard.type('on my way');
  await expect(second.getByText('Ana Reyes is typing')).toBeVisible();
  await field(page).fill('');
  await expect(second.getByText('Ana Reyes is typing')).toHaveCount(0);
  await other.close();
});

test('a voice message from the fake microphone arrives as a playable file', async ({ page, platform }) => {
  await page.getByRole('button', { name: 'Record voice message' }).click();
  await expect(page.getByRole('group', { name: 'Voice message' })).toBeVisible();
  await expect(page.getByRole('group', { name: 'Voice message' })).toContainText('0:01');
  await page.getByRole('button', { name: 'Send voice message' }).click();
  await expect.poll(async () => (await storedMessages(platform, seeded.channelId)).at(-1)?.attachmentIds?.length ?? 0).toBe(1);
  const stored = (await storedMessages(platform, seeded.channelId)).at(-1)!;
  const url = stored.attachmentIds![0]!;
  expect(url).toMatch(new RegExp(`^${platform.url}/files/[0-9a-f]{24}$`));
  const served = await fetch(url);
  expect(served.headers.get('content-type')).toBe('audio/wav');
  expect(served.headers.get('x-content-type-options')).toBe('nosniff');
  expect(served.headers.get('content-disposition')).toMatch(/^inline; filename\*=UTF-8''voice-message-\d+\.wav$/);
  await expect(page.getByRole('list', { name: 'Files' }).getByRole('link')).toHaveCount(1);
  const duration = await page.evaluate(
    (src) =>
      new Promise<number>((resolve, reject) => {
        const audio = new Audio(src);
        audio.addEventListener('loadedmetadata', () => resolve(audio.duration));
        audio.addEventListener('error', () => reject(new Error(`audio error ${audio.error?.code}`)));
      }),
    url,
  );
  expect(duration).toBeGreaterThan(0.5);
});
