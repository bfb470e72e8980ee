import type { Page } from '@playwright/test';
import { expect, test } from '../lib/fixtures';
import { openProbe, probeCalls } from '../lib/probe';

const call = probeCalls('dialogProbe');
const DISMISSED = { isConfirmed: false, isDismissed: true, value: false };

test.beforeEach(async ({ page, probes }) => {
  await openProbe(page, probes, 'dialogProbe');
});

const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    return active?.getAttribute('aria-label') ?? active?.textContent ?? '';
  });

const focusInside = (page: Page, role: 'dialog' | 'alertdialog') =>
  page.evaluate((name) => !!document.activeElement?.closest(`[role="${name}"]`), role);

async function openConfirm(page: Page) {
  const trigger = page.getByRole('button', { name: 'Delete channel' });
  await trigger.focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('alertdialog', { name: 'Delete Channel' });
  await expect(dialog).toBeVisible();
  return { trigger, dialog };
}

test('a destructive confirmation starts on Cancel, so Enter cancels it and the focus goes back', async ({ page }) => {
  const { trigger, dialog } = await openConfirm(page);
  await expect(page.getByRole('button', { name: 'Cancel' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
  await expect.poll(() => call(page, 'answers')).toEqual([DISMISSED]);
  await expect(trigger).toBeFocused();
});

test('Tab and Shift+Tab stay inside the confirmation, Escape closes it and the focus goes back', async ({ page }) => {
  const { trigger, dialog } = await openConfirm(page);
  const forward: string[] = [];
  for (let step = 0; step < 4; step += 1) {
    await page.keyboard.press('Tab');
    expect(await focusInside(page, 'alertdialog')).toBe(true);
    forward.push(await focusedName(page));
  }
  expect(forward).toEqual(['Delete', 'Cancel', 'Delete', 'Cancel']);
  await page.keyboard.press('Shift+Tab');
  expect(await focusedName(page)).toBe('Delete');
  await page.keyboard.press('Shift+Tab');
  expect(await focusedName(page)).toBe('Cancel');

  // A press outside the panel neither closes it nor lets the keyboard out.
  await page.mouse.click(5, 5);
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Tab');
  expect(await focusInside(page, 'alertdialog')).toBe(true);

  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect.poll(() => call(page, 'answers')).toEqual([DISMISSED]);
  await expect(trigger).toBeFocused();
});

test('the confirmation confirms only from its own button', async ({ page }) => {
  await openConfirm(page);
  await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Delete', exact: true })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect.poll(() => call(page, 'answers')).toEqual([{ isConfirmed: true, isDismissed: false, value: true }]);
});

test('the external-link warning: Cancel first, Escape closes without opening, Continue opens', async ({ page }) => {
  const trigger = page.getByRole('button', { name: 'Open link' });
  await trigger.click();
  const dialog = page.getByRole('dialog', { name: 'External link warning' });
  await expect(dialog).toBeVisible();
  await expect(dialog.getByRole('heading', { name: 'External Link' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Cancel' })).toBeFocused();
  for (let step = 0; step < 4; step += 1) {
    await page.keyboard.press('Shift+Tab');
    expect(await focusInside(page, 'dialog')).toBe(true);
  }
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();
  await expect(trigger).toBeFocused();
  expect(await call(page, 'opened')).toEqual([]);

  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Cancel' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
  expect(await call(page, 'opened')).toEqual([]);

  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Continue' }).focus();
  await page.keyboard.press('Enter');
  await expect(dialog).toBeHidden();
  await expect.poll(() => call(page, 'opened')).toEqual(['https://docs.example.com/guide?page=2']);
});
