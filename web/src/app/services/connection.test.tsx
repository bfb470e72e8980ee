import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { FakeSocket } from '../../realtime/testing/fakeSocket';

const sockets = vi.hoisted(() => [] as FakeSocket[]);
vi.mock('socket.io-client', async () =>
  (await import('../../realtime/testing/fakeSocket')).recordingIo(sockets),
);

beforeAll(activateEnglish);
beforeEach(() => {
  for (const level of ['log', 'warn'] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
  sockets.length = 0;
  vi.resetModules();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function mount() {
  const { socketService } = await import('../../realtime/socketService');
  const { OfflineBanner, ReconnectOverlay, useConnectionStatus } = await import('./connection');
  function Layers() {
    const status = useConnectionStatus();
    return (
      <>
        <OfflineBanner status={status} top={0} />
        <ReconnectOverlay status={status} top={0} />
      </>
    );
  }
  render(
    <I18nProvider i18n={i18n}>
      <Layers />
    </I18nProvider>,
  );
  return socketService;
}

const banner = () => document.querySelector('.offline-banner');
const overlay = () => document.querySelector('.reconnect-overlay');

it('shows nothing during a first connect, even a slow or failing one', async () => {
  vi.useFakeTimers();
  const service = await mount();
  act(() => void service.connect('u1'));
  act(() => sockets[0]!.fire('connect_error', new Error('refused')));
  act(() => vi.advanceTimersByTime(10_000));
  expect([banner(), overlay()]).toEqual([null, null]);
  act(() => sockets[sockets.length - 1]!.open());
  expect([banner(), overlay()]).toEqual([null, null]);
});

it('a lost connection shows the bar at once, the overlay after 5 s, and both clear when it is back', async () => {
  vi.useFakeTimers();
  const service = await mount();
  act(() => void service.connect('u1'));
  act(() => sockets[0]!.open());
  act(() => sockets[0]!.fire('disconnect', 'transport close'));
  expect(banner()?.textContent).toContain('Reconnecting to Vornel...');
  expect(screen.getByRole('button', { name: /Retry/ })).toBeTruthy();

  act(() => vi.advanceTimersByTime(4_999));
  expect(overlay()).toBeNull();
  act(() => vi.advanceTimersByTime(1));
  expect([banner(), overlay()?.textContent]).toEqual([null, expect.stringContaining('Reconnecting to Vornel…')]);

  act(() => sockets[sockets.length - 1]!.open());
  expect([banner(), overlay()]).toEqual([null, null]);
});

it('Dismiss hides the bar until the connection is back; the next loss shows it again', async () => {
  const service = await mount();
  act(() => void service.connect('u1'));
  act(() => sockets[0]!.open());
  act(() => sockets[0]!.fire('disconnect', 'transport close'));
  fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
  expect(banner()).toBeNull();

  act(() => sockets[0]!.fire('connect'));
  act(() => sockets[0]!.fire('disconnect', 'transport close'));
  expect(banner()).not.toBeNull();
});

it('offline shows "No internet connection" whatever the gateway does', async () => {
  vi.stubGlobal('navigator', { ...navigator, onLine: false });
  await mount();
  expect(banner()?.textContent).toContain('No internet connection');
  vi.stubGlobal('navigator', { ...navigator, onLine: true });
  act(() => void window.dispatchEvent(new Event('online')));
  expect(banner()).toBeNull();
});
