import { I18nProvider } from '@lingui/react';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { registerSession } from '../../lib/api/apiFetch';
import type { User } from '../../lib/records/types';
import { authState, resetAuthProfiles } from '../auth';
import { settingsPorts } from './ports';
import Settings from './SettingsPage';

const ME = 'a'.repeat(24);
let requests: { method: string; path: string; body: unknown }[];
let profileAnswer: { status: number; body: unknown };
let verificationFails: boolean;
const loadNotificationSettings = vi.fn();

function json(body: unknown, status = 200) {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

beforeAll(async () => {
  await activateEnglish();
});

beforeEach(() => {
  requests = [];
  verificationFails = false;
  loadNotificationSettings.mockClear();
  settingsPorts.set({ loadNotificationSettings, setActivityDetectionEnabled: vi.fn() });
  profileAnswer = { status: 200, body: { id: ME, username: 'ana', bio: 'hello', emailVerified: true } };
  resetAuthProfiles();
  authState.user = { id: ME, $id: ME, username: 'ana', name: 'Ana', email: 'ana@example.test', avatarUrl: '' } as User;
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  let profileReads = 0;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    const parsed = new URL(url);
    const body = typeof init.body === 'string' ? JSON.parse(init.body) : null;
    requests.push({ method: init.method ?? 'GET', path: parsed.pathname, body });
    if (parsed.pathname === '/get_profile') {
      profileReads += 1;
      // The first read fills the form; the second is the verification flag.
      if (profileReads > 1 && verificationFails) return json({ message: 'down' }, 500);
      return json(profileAnswer.body, profileAnswer.status);
    }
    return json({ success: true });
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  authState.user = null;
  registerSession(null);
  window.innerWidth = 1024;
});

// The tabs load as chunks of their own; a loaded machine takes longer than the default second.
const LOADED = { timeout: 5000 };

function open(state?: unknown) {
  return render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter initialEntries={[state === undefined ? '/settings' : { pathname: '/settings', state }]}>
        <Settings />
      </MemoryRouter>
    </I18nProvider>,
  );
}

describe('the settings frame', () => {
  it.each([
    [undefined, 'My Account'],
    [{ tab: 'audiovideo' }, 'Voice & Video'],
  ])('with location state %j opens on %s', async (state, heading) => {
    open(state);
    expect(await screen.findByRole('heading', { level: 1, name: heading }, LOADED)).toBeTruthy();
  });

  it('on a phone lists the tabs without Keybinds, then shows one under a back bar', async () => {
    window.innerWidth = 500;
    open();
    const nav = screen.getByRole('navigation', { name: 'Settings' });
    expect(nav.textContent).not.toContain('Keybinds');
    fireEvent.click(screen.getByRole('button', { name: 'Sessions' }));
    expect(await screen.findByRole('heading', { level: 1, name: 'Sessions' }, LOADED)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(screen.getByRole('navigation', { name: 'Settings' })).toBeTruthy();
  });

  it('entering Notifications or DMs & Calls reads the notification settings', async () => {
    open();
    for (const [label, holds] of [
      ['Notifications', 'Which e-mails and notifications you receive.'],
      ['DMs & Calls', 'Who can send you direct messages and call you.'],
    ] as const) {
      fireEvent.click(screen.getByRole('button', { name: label }));
      await screen.findByText(holds, {}, LOADED);
    }
    await waitFor(() => expect(loadNotificationSettings).toHaveBeenCalledTimes(2), LOADED);
  });
});

describe('My Account', () => {
  it.each([
    [false, true],
    [true, false],
  ])('verification request failing: %s; shows "Verified": %s', async (fails, verified) => {
    verificationFails = fails;
    open();
    await screen.findByDisplayValue('hello', {}, LOADED);
    await waitFor(() => expect(requests.filter((r) => r.path === '/get_profile')).toHaveLength(2), LOADED);
    await waitFor(() => expect(screen.queryByText('Verified') !== null).toBe(verified), LOADED);
    expect(screen.queryByRole('button', { name: 'Verify Email' }) !== null).toBe(!verified);
  });

  it('a save that changes the e-mail merges the other fields first, then asks for the password', async () => {
    open();
    const name = await screen.findByLabelText('Display Name', {}, LOADED);
    fireEvent.change(name, { target: { value: 'Ana B' } });
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'new@example.test' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));

    const dialog = await screen.findByRole('dialog', { name: 'Confirm Password' }, LOADED);
    const update = requests.find((r) => r.path === '/update_profile');
    expect(update?.body).toMatchObject({ name: 'Ana B', email: '', birthday: null });
    expect(authState.user).toMatchObject({ name: 'Ana B', email: 'ana@example.test' });
    expect(requests.some((r) => r.path === '/user/change_email')).toBe(false);

    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull(), LOADED);
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('ana@example.test');
  });

  it('a profile that cannot be loaded shows the page error', async () => {
    profileAnswer = { status: 500, body: { message: 'down' } };
    open();
    expect((await screen.findByRole('alert', {}, LOADED)).textContent).toBe('Failed to load user profile.');
  });
});
