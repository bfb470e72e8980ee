// The title bar is shell-only: the fake bridge is in place before any module loads.
import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { WINDOW_RESIZED_EVENT } from '../../lib/shellWindow';
import type { FakeBridgeControl } from '../../lib/testing/fakeBridge';
import { DesktopTitleBar } from './DesktopTitleBar';

await vi.hoisted(async () => {
  const { installFakeBridge } = await import('../../lib/testing/fakeBridge');
  installFakeBridge();
});

const fake = (): FakeBridgeControl => window.__FAKE_BRIDGE__!;
const changes = () => fake().calls.map((call) => call.cmd).filter((cmd) => !/^plugin:(window\|is_|event\|)/.test(cmd));
const control = (name: string) => screen.getByRole('button', { name });

function show(tabs: React.ReactNode = null) {
  return render(
    <I18nProvider i18n={i18n}>
      <DesktopTitleBar tabs={tabs} />
    </I18nProvider>,
  );
}

beforeAll(activateEnglish);
beforeEach(() => {
  fake().calls.length = 0;
  Object.assign(fake().windowState, { maximized: false, fullscreen: false, minimized: false, visible: true });
});
afterEach(cleanup);

it('sets --titlebar-height while mounted and stops listening when it goes', async () => {
  const view = show();
  expect(document.documentElement.style.getPropertyValue('--titlebar-height')).toBe('44px');
  await waitFor(() => expect(fake().calls.some((call) => call.cmd === 'plugin:event|listen')).toBe(true));
  view.unmount();
  expect(document.documentElement.style.getPropertyValue('--titlebar-height')).toBe('');
  await waitFor(() => expect(fake().callbackIds()).toEqual([]));
});

it('the middle control reads Restore while maximised or full screen, updated on each resize', async () => {
  fake().windowState.maximized = true;
  show();
  await screen.findByRole('button', { name: 'Restore' });
  fireEvent.click(control('Restore'));
  await screen.findByRole('button', { name: 'Maximize' });
  expect(fake().windowState.maximized).toBe(false);
  fireEvent.click(control('Maximize'));
  await screen.findByRole('button', { name: 'Restore' });
  expect(fake().windowState.fullscreen).toBe(true);
  // A change made elsewhere (a double click on a drag area) arrives as a resize.
  await act(async () => {
    fake().windowState.fullscreen = false;
    fake().emitEvent(WINDOW_RESIZED_EVENT, null);
  });
  await screen.findByRole('button', { name: 'Maximize' });
  expect(changes()).toEqual(['plugin:window|toggle_maximize', 'plugin:window|set_fullscreen']);
});

it('minimise and close call the shell; the close falls back to the plain close', async () => {
  show();
  fireEvent.click(control('Minimize'));
  fireEvent.click(control('Close'));
  await waitFor(() => expect(changes()).toEqual(['plugin:window|minimize', 'handle_close_request']));
  fake().reply('handle_close_request', { error: 'Command handle_close_request not found' });
  fireEvent.click(control('Close'));
  await waitFor(() => expect(changes().slice(2)).toEqual(['handle_close_request', 'plugin:window|close']));
  fake().reply('handle_close_request', undefined);
});

it('drag areas: the strip and the empty space drag; with tabs, the space is theirs', () => {
  const { container, rerender } = show();
  const regions = () => [...container.querySelectorAll('[data-drag-region]')].map((element) => element.className);
  expect(regions()).toEqual(['titlebar-strip', 'titlebar-fill']);
  expect(container.querySelector('.titlebar-controls [data-drag-region]')).toBeNull();
  rerender(
    <I18nProvider i18n={i18n}>
      <DesktopTitleBar tabs={<div className="tabs-here" />} />
    </I18nProvider>,
  );
  expect(regions()).toEqual(['titlebar-strip']);
  expect(container.querySelector('.tabs-here')).not.toBeNull();
});
