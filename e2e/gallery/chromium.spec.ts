// The Chromium pass of the gallery: every page, dark and light, at the desktop and phone sizes.
import { pointAt } from '../lib/app';
import { test } from '../lib/fixtures';
import { GALLERY_PAGES, useMode } from '../lib/gallery';
import { MODES, shotPath, VIEWPORTS } from './shots';

test.use({ reducedMotion: 'reduce' });

for (const viewport of VIEWPORTS) {
  for (const mode of MODES) {
    for (const [order, entry] of GALLERY_PAGES.entries()) {
      test(`${entry.name} ${mode} ${viewport.name}`, async ({ page, context, platform, baseURL, probes }) => {
        await pointAt(context, () => platform);
        await useMode(context, mode);
        await page.setViewportSize({ width: viewport.width, height: viewport.height });
        await entry.open({ page, context, platform, baseURL: baseURL!, probes });
        // Fonts and the logo in place before the shot.
        await page.evaluate(() => document.fonts.ready.then(() => undefined));
        await page.waitForFunction(() => [...document.images].every((image) => image.complete));
        const path = shotPath({
          pass: 'chromium',
          page: entry.name,
          order,
          title: entry.title,
          mode,
          viewport: viewport.name,
          width: viewport.width,
          height: viewport.height,
        });
        await page.screenshot({ path, animations: 'disabled', caret: 'hide' });
      });
    }
  }
}
