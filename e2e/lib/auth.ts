// The authentication test page and the platform server's sign-in control calls, as tests use them.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { control } from './platform';
import { probeCalls, waitForProbe } from './probe';

/** A sign-in control call: a GET without a body, a POST with one. */
export function authControl<T>(platform: PlatformServer, path: string, body?: unknown) {
  return control<T>(platform, `auth/${path}`, body === undefined ? 'GET' : 'POST', body);
}

let accounts = 0;

/** A new account that can sign in with its password (and a one-time code when asked). */
export async function createAccount(platform: PlatformServer, options: { totp?: boolean } = {}) {
  accounts += 1;
  const username = `probe${accounts}_${Date.now().toString(36)}`;
  const account = {
    username,
    email: `${username}@example.test`,
    password: 'correct horse battery',
  };
  const made = await authControl<{ user: { id: string }; totpSecret: string | null }>(
    platform,
    'users',
    {
      ...account,
      totp: options.totp ?? false,
    },
  );
  return { ...account, id: made.user.id, totpSecret: made.totpSecret };
}

export function scriptRefresh(
  platform: PlatformServer,
  answer: { status: number; error?: string; body?: 'json' | 'empty' | 'text'; times?: number },
) {
  return authControl(platform, 'refresh-answers', answer);
}

export function revokeSession(platform: PlatformServer, sessionId: string) {
  return authControl(platform, 'revoke', { sessionId });
}

/** Signs in over REST, as the client's sign-in page would. */
export async function loginOverRest(
  platform: PlatformServer,
  account: { email: string; password: string },
) {
  const response = await fetch(`${platform.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: account.email, password: account.password }),
  });
  return (await response.json()) as { accessToken: string; refreshToken: string; sessionId: string };
}

export async function sessionsOf(platform: PlatformServer, userId: string) {
  const { sessions } = await authControl<{ sessions: { id: string; revoked: boolean }[] }>(
    platform,
    `sessions?userId=${encodeURIComponent(userId)}`,
  );
  return sessions;
}

// The page's window.authProbe (web/src/lib/testing/authProbe/main.ts).
interface ProbeState {
  isAuthenticated: boolean;
  isLoading: boolean;
  userId: string | null;
  username: string | null;
  mfa: boolean | null;
  jwt: string | null;
  refreshToken: string | null;
  sessionId: string | null;
  error: string | null;
}

interface AuthProbe {
  ready: Promise<void>;
  state(): ProbeState;
  login(email: string, password: string): Promise<unknown>;
  completeMFALogin(email: string, password: string, code: string): Promise<unknown>;
  logout(): Promise<void>;
  refresh(): Promise<string | null>;
  getJWT(): Promise<string | null>;
  ownProfile(): Promise<string>;
  revocations: string[];
}

/** Opens the page and waits for its start-up restore to settle. */
export async function openAuthProbe(page: Page, probeUrl: string, platform: PlatformServer) {
  await page.goto(`${probeUrl}/?api=${encodeURIComponent(platform.url)}`);
  await waitReady(page);
}

export const waitReady = (page: Page) => waitForProbe(page, 'authProbe');

export const call = probeCalls<AuthProbe>('authProbe');

// A list on the page object, not a method: copied out as it stands.
export const revocations = (page: Page) =>
  page.evaluate(() => [...(window as unknown as { authProbe: AuthProbe }).authProbe.revocations]);
