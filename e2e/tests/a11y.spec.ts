import AxeBuilder from '@axe-core/playwright';
import { pointAt } from '../lib/app';
import { expect, test } from '../lib/fixtures';
import { GALLERY_PAGES, useMode, type Mode } from '../lib/gallery';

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
