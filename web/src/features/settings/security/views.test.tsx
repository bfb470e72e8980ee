import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import { registerSession } from '../../../lib/api/apiFetch';
import type { User } from '../../../lib/records/types';
import { authState } from '../../auth';
import { PasswordSecurity } from './PasswordSecurity';

type Answer = { status: number; body: unknown };
let answers: Record<string, Answer>;
let sent: { path: string; body: unknown }[];

beforeAll(async () => {
  await activateEnglish();
});

beforeEach(() => {
  sent = [];
  answers = { '/api/auth/totp/status': { status: 200, body: { enabled: false } } };
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  authState.user = { id: 'u1', $id: 'u1', username: 'ana', name: 'Ana' } as User;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    sent.push({ path, body: typeof init.body === 'string' ? JSON.parse(init.body) : null });
    const answer = answers[path] ?? { status: 200, body: { success: true } };
    return new Response(JSON.stringify(answer.body), {
      status: answer.status,
      headers: { 'Content-Type': 'application/json' },
    });
  });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  registerSession(null);
  authState.user = null;
});

function show() {
  return render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter>
        <PasswordSecurity />
      </MemoryRouter>
    </I18nProvider>,
  );
}

function fillPassword(current: string, next: string) {
  fireEvent.change(screen.getByLabelText('Current Password'), { target: { value: current } });
  fireEvent.change(screen.getByLabelText('New Password'), { target: { value: next } });
  fireEvent.change(screen.getByLabelText('Confirm New Password'), { target: { value: next } });
  fireEvent.click(screen.getByRole('button', { name: 'Update Password' }));
}

describe('password change', () => {
  it.each([
    [{ error: 'INVALID_CURRENT_PASSWORD', message: 'Nope' }, 'Current password is incorrect'],
    [{ error: 'WEAK_PASSWORD', message: 'Password must not be a common password' }, 'Password must not be a common password'],
    [{ error: 'HTTP 500' }, 'Failed to update password. Please try again.'],
  ])('a refusal %j reads "%s"', async (body, text) => {
    answers['/api/auth/change-password'] = { status: 400, body };
    show();
    fillPassword('Old pass 1', 'New pass 2');
    expect(await screen.findByText(text)).toBeTruthy();
    expect(sent.find((r) => r.path === '/api/auth/change-password')?.body).toEqual({
      currentPassword: 'Old pass 1',
      newPassword: 'New pass 2',
    });
  });

  it('checks the rules before sending anything', async () => {
    show();
    fillPassword('Old pass 1', 'abcdefgh');
    expect(await screen.findByText('Password must contain at least one uppercase letter')).toBeTruthy();
    expect(sent.some((r) => r.path === '/api/auth/change-password')).toBe(false);
  });
});

describe('two-factor', () => {
  it('reads the status again when the signed-in profile loads', async () => {
    show();
    expect(await screen.findByText('Disabled')).toBeTruthy();
    answers['/api/auth/totp/status'] = { status: 200, body: { totpEnabled: true, recoveryCodesRemaining: 5 } };
    authState.user = { ...(authState.user as User), name: 'Ana B' };
    expect(await screen.findByText('Enabled')).toBeTruthy();
    expect(sent.filter((r) => r.path === '/api/auth/totp/status')).toHaveLength(2);
  });

  it('does not read the status once nobody is signed in', async () => {
    show();
    expect(await screen.findByText('Disabled')).toBeTruthy();
    await act(async () => {
      authState.user = null;
    });
    answers['/api/auth/totp/status'] = { status: 200, body: { enabled: true } };
    fireEvent.click(screen.getByRole('button', { name: 'Refresh status' }));
    expect(await screen.findByText('Enabled')).toBeTruthy();
    expect(sent.filter((r) => r.path === '/api/auth/totp/status')).toHaveLength(2);
  });

  it('draws the QR code and keeps only six digits of a pasted code', async () => {
    answers['/api/auth/totp/enroll'] = {
      status: 200,
      body: { uri: 'otpauth://totp/Vornel:a?secret=JBSWY3DPEHPK3PXP&issuer=Vornel', secret: 'JBSWY3DPEHPK3PXP' },
    };
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Enable 2FA' }));
    const qr = await screen.findByRole('img', { name: 'QR code for your authenticator app' });
    expect(qr.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(screen.getByText('JBSWY3DPEHPK3PXP')).toBeTruthy();
    const field = screen.getByLabelText('Verification Code');
    fireEvent.change(field, { target: { value: '12 34 56 7' } });
    expect((field as HTMLInputElement).value).toBe('123456');
  });

  it.each([
    [2, true],
    [3, false],
  ])('with %s codes left the low-codes warning shows: %s', async (remaining, warned) => {
    answers['/api/auth/totp/status'] = { status: 200, body: { enabled: true, recoveryCodesRemaining: remaining } };
    show();
    expect(await screen.findByText(`${remaining} codes left`)).toBeTruthy();
    expect(screen.queryByText(/running low on recovery codes/) !== null).toBe(warned);
  });

  it('the disable dialog switches to a backup code, upper-cased and cut at 17 characters', async () => {
    answers['/api/auth/totp/status'] = { status: 200, body: { enabled: true } };
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Disable 2FA' }));
    const dialog = screen.getByRole('dialog', { name: 'Disable two-factor authentication' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Lost your authenticator? Use a backup code' }));
    const field = within(dialog).getByLabelText('Backup Code');
    fireEvent.change(field, { target: { value: 'ab12cd34 ef56ab789' } });
    expect((field as HTMLInputElement).value).toBe('AB12CD34EF56AB789');
    expect(screen.queryByText(/codes left/)).toBeNull();
  });
});
