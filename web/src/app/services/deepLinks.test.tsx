import { render, waitFor } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, expect, test, vi } from 'vitest';
import { installFakeBridge, type FakeReply } from '../../lib/testing/fakeBridge';

type DeepLinks = typeof import('./deepLinks');

// A fresh module is a fresh page life: nothing handled yet.
async function load(inShell: boolean, replies: Record<string, FakeReply> = {}): Promise<DeepLinks> {
  vi.resetModules();
  delete window.__DESKTOP_BRIDGE__;
  delete window.__FAKE_BRIDGE__;
  if (inShell) installFakeBridge({ replies });
  return import('./deepLinks');
}

afterEach(() => {
  delete window.__DESKTOP_BRIDGE__;
  delete window.__FAKE_BRIDGE__;
});

test.each([
  ['vornel://invite/abc123', '/invite/abc123'],
  ['vornel://invite', '/'],
  ['vornel://invite/', '/'],
  ['vornel://profile/u-1', '/profile/u-1'],
  ['vornel://dm/u_2/extra', '/dm/u_2'],
  ['vornel://channels/s1/c1/extra', '/servers/s1/channels/c1'],
  ['vornel://channels/s1', '/servers/s1'],
  ['vornel://channels', '/'],
  ['vornel://settings/x', '/'],
  ['vornel://invite/..%2Fsettings', '/'],
  ['vornel://channels/s1/%3Cb%3E', '/'],
  ['vornel://dm/' + 'a'.repeat(65), '/'],
])('%s opens %s', async (link, route) => {
  const { handleDeepLinks } = await load(false);
  const navigate = vi.fn();
  expect(handleDeepLinks([link], navigate)).toBe(route);
  expect(navigate).toHaveBeenCalledWith(route);
});

test('an unknown host is named in a warning', async () => {
  const { handleDeepLinks } = await load(false);
  handleDeepLinks(['vornel://settings/x'], vi.fn());
  expect(console.warn).toHaveBeenCalledWith(expect.stringContaining('[DeepLink]'), 'Unknown deep-link host: settings');
});

test('each link opens once per page life; only the first of a list; a text that is no URL is tried again', async () => {
  const { handleDeepLinks } = await load(false);
  const navigate = vi.fn();
  handleDeepLinks(['vornel://dm/u1', 'vornel://dm/u2'], navigate);
  handleDeepLinks(['vornel://dm/u1'], navigate);
  handleDeepLinks([], navigate);
  handleDeepLinks('vornel://dm/u3', navigate);
  handleDeepLinks(['vornel://profile/u9'], navigate);
  expect(navigate.mock.calls).toEqual([['/dm/u1'], ['/profile/u9']]);

  expect(handleDeepLinks(['not a url'], navigate)).toBeNull();
  expect(console.error).toHaveBeenCalledWith(
    expect.stringContaining('[DeepLink]'),
    'Failed to parse deep-link URL:',
    'not a url',
    expect.anything(),
  );
  expect(handleDeepLinks(['not a url'], navigate)).toBeNull();
  expect(vi.mocked(console.error).mock.calls).toHaveLength(2);

  const { handleDeepLinks: afterReload } = await load(false);
  expect(afterReload(['vornel://dm/u1'], navigate)).toBe('/dm/u1');
});

function Where() {
  return <output>{useLocation().pathname}</output>;
}

async function mount(deepLinks: DeepLinks) {
  function Host() {
    deepLinks.useDeepLinks();
    return <Where />;
  }
  return render(
    <MemoryRouter initialEntries={['/dashboard']}>
      <Host />
    </MemoryRouter>,
  );
}

test('in the shell the launch link opens, then links a later launch hands over', async () => {
  const deepLinks = await load(true, { 'plugin:deep-link|get_current': { value: ['vornel://channels/S/C'] } });
  const view = await mount(deepLinks);
  await waitFor(() => expect(view.container.textContent).toBe('/servers/S/channels/C'));
  await waitFor(() => expect(window.__FAKE_BRIDGE__!.calls.some((c) => c.cmd === 'plugin:event|listen')).toBe(true));
  window.__FAKE_BRIDGE__!.emitEvent('deep-link://new-url', ['vornel://invite/abc']);
  await waitFor(() => expect(view.container.textContent).toBe('/invite/abc'));
  view.unmount();
  await waitFor(() => expect(window.__FAKE_BRIDGE__!.callbackIds()).toEqual([]));
});

test('in the shell a launch without links stays put; a failing binding is logged', async () => {
  const deepLinks = await load(true, { 'plugin:deep-link|get_current': { value: null } });
  const view = await mount(deepLinks);
  await waitFor(() => expect(window.__FAKE_BRIDGE__!.calls.some((c) => c.cmd === 'plugin:event|listen')).toBe(true));
  expect(view.container.textContent).toBe('/dashboard');
  view.unmount();

  const failing = await load(true, { 'plugin:deep-link|get_current': { error: 'not allowed' } });
  await mount(failing);
  await waitFor(() =>
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('[DeepLink]'), 'Deep-link init failed:', 'not allowed'),
  );
});

test('in a browser it asks nothing', async () => {
  const deepLinks = await load(false);
  const view = await mount(deepLinks);
  expect(view.container.textContent).toBe('/dashboard');
  expect(window.__FAKE_BRIDGE__).toBeUndefined();
});
