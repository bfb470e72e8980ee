import AxeBuilder from '@axe-core/playwright';
import { pointAt } from '../lib/app';
import { FAKE_MEDIA_ARGS } from '../lib/calls';
import { chromiumLaunchOptions } from '../lib/chromium';
import { expect, test } from '../lib/fixtures';
import { GALLERY_PAGES, useMode, type Mode } from '../lib/gallery';

const launch = chromiumLaunchOptions();
// The gallery's Voice & Video pages run a test of the fake microphone.
test.use({ launchOptions: { ...launch, args: [...(launch.args ?? []), ...FAKE_MEDIA_ARGS] } });

test.beforeEach(async ({ context, platform }) => pointAt(context, () => platform));

for (const mode of ['dark', 'light'] as Mode[]) {
  for (const entry of GALLERY_PAGES) {
    test(`${entry.title} (${mode}) has no serious or critical accessibility violation`, async ({
      page,
      context,
      platform,
      baseURL,
      probes,
    }) => {
      await useMode(context, mode);
      await entry.open({ page, context, platform, baseURL: baseURL!, probes });
      const { violations } = await new AxeBuilder({ page }).analyze();
      const grave = violations
        .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
        .map((violation) => ({
          rule: violation.id,
          impact: violation.impact,
          where: violation.nodes.map((node) => `${node.target.join(' ')}: ${node.failureSummary ?? ''}`),
        }));
      expect(grave).toEqual([]);
    });
  }
}
