import type { Page, Route } from '@playwright/test';
import { expect, test } from '../lib/fixtures';

// Holds the app's scripts back so the page shows what it paints before any script runs.
async function holdScripts(page: Page): Promise<() => void> {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route('**/assets/*.js', async (route: Route) => {
    await released;
    await route.continue();
  });
  return release;
}

function splashStyle(page: Page) {
  return page.evaluate(() => {
    const style = (selector: string, pseudo?: string) =>
      getComputedStyle(document.querySelector(selector)!, pseudo);
    const logo = document.querySelector<HTMLImageElement>('.splash-logo')!;
    return {
      background: style('.splash').backgroundColor,
      color: style('.splash').color,
      logoLoaded: logo.complete && logo.naturalWidth > 0,
      logoWidth: logo.getBoundingClientRect().width,
      logoAnimation: [style('.splash-logo').animationName, style('.splash-logo').animationDuration],
      bar: [style('.splash-bar').width, style('.splash-bar').height, style('.splash-bar').backgroundColor],
      block: [style('.splash-bar', '::after').backgroundColor, style('.splash-bar', '::after').animationDuration],
    };
  });
}

for (const { viewport, logoWidth } of [
  { viewport: { width: 700, height: 800 }, logoWidth: 240 },
  { viewport: { width: 1280, height: 800 }, logoWidth: 288 },
]) {
  test(`splash paints before scripts, then the root view replaces it (${viewport.width} px wide)`, async ({
    page,
    baseURL,
  }) => {
    await page.setViewportSize(viewport);
    const requested: string[] = [];
    page.on('request', (request) => requested.push(request.url()));
    const release = await holdScripts(page);

    await page.goto('/', { waitUntil: 'commit' });
    await expect(page.locator('#root .splash')).toContainText('Loading Vornel');
    await expect.poll(() => splashStyle(page)).toEqual({
      background: 'rgb(26, 26, 28)',
      color: 'rgb(242, 243, 245)',
      logoLoaded: true,
      logoWidth,
      logoAnimation: ['splash-pulse', '1.8s'],
      bar: ['160px', '4px', 'rgb(38, 38, 41)'],
      block: ['rgb(255, 201, 40)', '1.4s'],
    });
    await expect(page).toHaveTitle('Vornel');

    release();
    await expect(page.locator('.splash')).toHaveCount(0);
    await expect.poll(() => new URL(page.url()).pathname).toBe('/login');
    // Only the app itself and the platform's own address (the hosted logo of the loading screen).
    const local = [`${baseURL}/`, 'http://127.0.0.1:8787/'];
    expect(requested.filter((url) => !local.some((prefix) => url.startsWith(prefix)))).toEqual([]);
  });
}

test('unknown paths load the web client too', async ({ page }) => {
  await page.goto('/channels/some/deep/link');
  await expect(page.locator('.splash')).toHaveCount(0);
  await expect.poll(() => new URL(page.url()).pathname).toBe('/login');
});
