import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import { groupPacks } from '../../onboarding/services';
import { authState } from '../state';
import { tokenFor } from '../testKit';
import { authorizeAddress, isValidRequest } from './OAuth2Authorize';
import { readCallback } from './OAuth2Callback';
import PendingVerificationPage, { REVIEW_POLL_MS } from './PendingVerificationPage';
import Register, { USERNAME_CHECK_MS } from './Register';
import ResetPassword from './ResetPassword';
import VerifyEmail from './VerifyEmail';
import Login, { REDIRECT_DELAY_MS } from './Login';
import { authActions, getJWT, refreshAccessToken } from '..';
import { registerSession } from '../../../lib/api/apiFetch';
import { toastState } from '../../../components/Toast';

beforeAll(async () => {
  await activateEnglish();
  // What compose() joins for these pages.
  registerSession({ getJWT, refreshAccessToken });
});
beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(authState, { isAuthenticated: false, isLoading: false, user: null, error: null });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

function at(path: string, node: ReactNode, state?: unknown) {
  return render(
    <I18nProvider i18n={i18n}>
      <MemoryRouter initialEntries={[state === undefined ? path : { pathname: path, state }]}>
        <Routes>
          <Route path="*" element={<>{node}<Where /></>} />
        </Routes>
      </MemoryRouter>
    </I18nProvider>,
  );
}

function answer(body: unknown, status = 200) {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

const flush = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

describe('registration name check', () => {
  test('looks a name up once, 500 ms after the last keystroke; two characters ask nothing', async () => {
    const fetch = vi.fn(async (_url: string) => answer({ success: true, exists: true, username: 'taken' }));
    vi.stubGlobal('fetch', fetch);
    at('/register', <Register />);
    const field = screen.getByPlaceholderText('pick-a-handle');
    fireEvent.change(field, { target: { value: 'ab' } });
    await act(() => vi.advanceTimersByTimeAsync(USERNAME_CHECK_MS * 2));
    expect(fetch).not.toHaveBeenCalled();
    for (const value of ['abc', 'abcd', 'taken']) {
      fireEvent.change(field, { target: { value } });
      await act(() => vi.advanceTimersByTimeAsync(USERNAME_CHECK_MS - 100));
    }
    expect(screen.getByText('Checking availability...')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(100));
    await flush();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(String(fetch.mock.calls[0]![0])).toContain('username=taken');
    expect(screen.getByText('Username is already taken')).toBeTruthy();
  });
});

describe('verification panel', () => {
  test('a resend starts a 60 s count-down during which it cannot be sent again', async () => {
    const fetch = vi.fn(async (url: string) =>
      url.includes('/login')
        ? answer({ success: false, error: 'EMAIL_NOT_VERIFIED', message: 'verify' }, 403)
        : answer({ success: true }),
    );
    vi.stubGlobal('fetch', fetch);
    at('/login', <Login />);
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'a@example.com' } });
    fireEvent.change(document.querySelector('input[name="password"]')!, { target: { value: 'pw' } });
    fireEvent.submit(document.querySelector('form')!);
    await flush();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Resend verification email' }));
    await flush();
    const button = screen.getByRole('button', { name: 'Resend in 60s' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    expect(screen.getByRole('button', { name: 'Resend in 1s' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect((screen.getByRole('button', { name: 'Resend verification email' }) as HTMLButtonElement).disabled).toBe(
      false,
    );
    expect(fetch.mock.calls.filter(([url]) => String(url).includes('resend-verification'))).toHaveLength(1);
  });
});

describe('sign-in notices', () => {
  test('the registered address fills the form and a failed try replaces the success box', async () => {
    vi.spyOn(authActions, 'login').mockResolvedValue(false);
    at('/login', <Login />, { successMessage: 'Account created', email: 'new@example.com' });
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('new@example.com');
    expect(document.activeElement).toBe(document.querySelector('input[name="password"]'));
    expect(document.querySelector('.auth-notice')?.textContent).toBe('Account created');
    fireEvent.change(document.querySelector('input[name="password"]')!, { target: { value: 'wrong' } });
    fireEvent.submit(document.querySelector('form')!);
    await flush();
    await flush();
    expect(document.querySelector('.auth-notice')?.textContent).toBe('Login failed. Please check your credentials.');
    expect(document.querySelectorAll('.auth-notice')).toHaveLength(1);
  });
});

describe('sign-in fields', () => {
  const email = () => screen.getByLabelText('Email') as HTMLInputElement;
  const password = () => document.querySelector('input[name="password"]') as HTMLInputElement;

  test('a refused submit names each problem and focuses the first; after it, each change checks again', async () => {
    const login = vi.spyOn(authActions, 'login').mockResolvedValue(false);
    at('/login', <Login />);
    fireEvent.submit(document.querySelector('form')!);
    await flush();
    expect(screen.getByText('Email is required')).toBeTruthy();
    expect(screen.getByText('Password is required')).toBeTruthy();
    expect(document.activeElement).toBe(email());
    fireEvent.change(email(), { target: { value: 'ana' } });
    expect(screen.getByText('Invalid email address')).toBeTruthy();
    fireEvent.change(email(), { target: { value: 'ana@example.test' } });
    expect(screen.queryByText('Invalid email address')).toBeNull();
    expect(screen.getByText('Password is required')).toBeTruthy();
    expect(login).not.toHaveBeenCalled();
  });

  test('what was typed survives the second-factor step and back', async () => {
    vi.spyOn(authActions, 'login').mockResolvedValue({ email: 'ana@example.test', password: 'pw' } as never);
    at('/login', <Login />);
    fireEvent.change(email(), { target: { value: 'ana@example.test' } });
    fireEvent.change(password(), { target: { value: 'pw' } });
    fireEvent.submit(document.querySelector('form')!);
    await flush();
    await flush();
    expect(document.querySelector('form input[name="email"]')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(email().value).toBe('ana@example.test');
    expect(password().value).toBe('pw');
  });
});

describe('a message sent to the sign-in page after it shows', () => {
  function SignOutElsewhere() {
    const navigate = useNavigate();
    return (
      <button type="button" onClick={() => navigate('/login', { replace: true, state: { successMessage: 'Scheduled' } })}>
        elsewhere
      </button>
    );
  }

  test('shows once, like one given on entry', async () => {
    at('/login', <><Login /><SignOutElsewhere /></>);
    expect(document.querySelector('.auth-notice')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'elsewhere' }));
    await flush();
    expect(document.querySelector('.auth-notice')?.textContent).toBe('Scheduled');
    expect(document.querySelectorAll('.auth-notice')).toHaveLength(1);
  });
});

describe('return address of an invitation', () => {
  test.each([
    ['/invite/abc', '/invite/abc', 'Redirecting to authorization...'],
    ['//evil.example/x', '/', 'Redirect blocked: untrusted destination'],
    ['https://evil.example/', '/', 'Redirect blocked: untrusted destination'],
  ])('state.returnUrl %j ends at %j', async (returnUrl, end, notice) => {
    vi.stubGlobal('fetch', vi.fn(async () => answer({ success: false, error: 'x', message: 'no' }, 401)));
    const login = vi.spyOn(authActions, 'login').mockResolvedValue(true);
    at('/login', <Login />, { returnUrl });
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'a@example.com' } });
    fireEvent.change(document.querySelector('input[name="password"]')!, { target: { value: 'pw' } });
    fireEvent.submit(document.querySelector('form')!);
    await flush();
    await flush();
    expect(login).toHaveBeenCalled();
    expect(toastState.toasts.map((toast) => toast.text)).toContain(notice);
    await act(() => vi.advanceTimersByTimeAsync(REDIRECT_DELAY_MS));
    expect(screen.getByTestId('where').textContent).toBe(end);
  });
});

describe('review gate', () => {
  test.each([
    ['pending_verification', [403, 403, 200], 3, 1],
    ['account_disabled', [200], 0, 0],
  ] as const)('%s: status calls and reloads over 60 s', async (reason, statuses, calls, reloads) => {
    const queue = [...statuses];
    const fetch = vi.fn(async () => {
      const status = queue.shift() ?? 200;
      return status === 200 ? answer({ success: true }) : answer({ success: false, type: reason }, status);
    });
    vi.stubGlobal('fetch', fetch);
    Object.assign(authState, { isAuthenticated: true, jwt: tokenFor(3600) });
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    at('/', <PendingVerificationPage reason={reason} />);
    for (let i = 0; i < 4; i += 1) await act(() => vi.advanceTimersByTimeAsync(REVIEW_POLL_MS));
    expect(fetch.mock.calls.length).toBe(calls);
    expect(reload).toHaveBeenCalledTimes(reloads);
  });

  test('a failed request does not reload', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('offline'))));
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    at('/', <PendingVerificationPage />);
    await act(() => vi.advanceTimersByTimeAsync(REVIEW_POLL_MS * 2));
    fireEvent.click(screen.getByRole('button', { name: 'Check Again' }));
    await flush();
    expect(reload).not.toHaveBeenCalled();
  });
});

test('a reset link without a token goes to /forgot-password', async () => {
  at('/reset-password', <ResetPassword />);
  await flush();
  expect(screen.getByTestId('where').textContent).toBe('/forgot-password');
});

describe('OAuth2', () => {
  test.each([
    ['client_id=a&redirect_uri=x&response_type=code', true],
    ['client_id=a&redirect_uri=x&response_type=token', false],
    ['client_id=a&redirect_uri=x', false],
    ['redirect_uri=x&response_type=code', false],
  ])('request %s valid: %s', (search, valid) => expect(isValidRequest(`?${search}`)).toBe(valid));

  test('the authorize address keeps every parameter and adds the token', () => {
    const address = new URL(authorizeAddress('?client_id=a&scope=x%20y&state=s', 'tok'));
    expect(address.pathname).toBe('/oauth2/authorize');
    expect([...address.searchParams]).toEqual([
      ['client_id', 'a'],
      ['scope', 'x y'],
      ['state', 's'],
      ['jwt', 'tok'],
    ]);
    expect(new URL(authorizeAddress('?client_id=a', null)).searchParams.has('jwt')).toBe(false);
  });

  test.each([
    ['?code=c&error=denied', { state: 'error', message: 'denied' }],
    ['?error=denied&error_description=No%20thanks', { state: 'error', message: 'No thanks' }],
    ['?code=c&state=s', { state: 'success', code: 'c', stateParam: 's' }],
    ['', { state: 'invalid' }],
  ])('callback %j', (search, expected) => expect(readCallback(search)).toMatchObject(expected));
});

test('language packs group by base language, sorted by English name', () => {
  const pack = (id: string, locale: string) => ({ id, name: id, locale, completion: 50 });
  const groups = groupPacks([pack('a', 'pt-BR'), pack('b', 'de'), pack('c', 'PT-pt'), pack('d', 'xx')]);
  expect(groups.map((g) => [g.base, g.packs.map((p) => p.id)])).toEqual([
    ['de', ['b']],
    ['pt', ['a', 'c']],
    ['xx', ['d']],
  ]);
  expect(groups.find((g) => g.base === 'xx')!.flag).toBe('🌐');
});

describe('e-mail confirmation', () => {
  test.each([
    ['INVALID_TOKEN', 'This link is unknown', 'Invalid or already-used verification link.'],
    ['TOKEN_EXPIRED', 'This verification link has expired', 'Verification link has expired. Please request a new one.'],
    ['E', 'Nope', 'Email verification failed. Please try again or contact support.'],
  ])('%s shows %j; signed out, a new mail is asked for after signing in', async (error, message, shown) => {
    const fetch = vi.fn(async () => answer({ success: false, error, message: `${message} ${error}` }, 400));
    vi.stubGlobal('fetch', fetch);
    at('/verify-email', <VerifyEmail />);
    expect(screen.getByText('This verification link is broken. Try clicking the link from your email again.')).toBeTruthy();
    cleanup();
    at(`/verify-email?token=${error}`, <VerifyEmail />);
    await flush();
    expect(screen.getByText(shown)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Send New Verification Email' }));
    await flush();
    expect(screen.getByTestId('where').textContent).toBe('/login');
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});
