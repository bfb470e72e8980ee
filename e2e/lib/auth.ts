// The authentication test page and the platform server's sign-in control calls, as tests use them.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';

async function control<T>(platform: PlatformServer, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${platform.url}/__control/auth/${path}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok)
    throw new Error(`control ${path}: HTTP ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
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
  const made = await control<{ user: { id: string }; totpSecret: string | null }>(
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
  return control(platform, 'refresh-answers', answer);
}

export function revokeSession(platform: PlatformServer, sessionId: string) {
  return control(platform, 'revoke', { sessionId });
}

export async function sessionsOf(platform: PlatformServer, userId: string) {
  const { sessions } = await control<{ sessions: { id: string; revoked: boolean }[] }>(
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

type ProbeWindow = Window & { authProbe: AuthProbe };

/** Opens the page and waits for its start-up restore to settle. */
export async function openAuthProbe(page: Page, probeUrl: string, platform: PlatformServer) {
  await page.goto(`${probeUrl}/?api=${encodeURIComponent(platform.url)}`);
  await waitReady(page);
}

export async function waitReady(page: Page) {
  await page.waitForFunction(() => 'authProbe' in window);
  await page.evaluate(() => (window as unknown as ProbeWindow).authProbe.ready);
}

export const probe = {
  state: (page: Page) => page.evaluate(() => (window as unknown as ProbeWindow).authProbe.state()),
  login: (page: Page, email: string, password: string) =>
    page.evaluate(([e, p]) => (window as unknown as ProbeWindow).authProbe.login(e, p), [
      email,
      password,
    ] as const),
  completeMFALogin: (page: Page, email: string, password: string, code: string) =>
    page.evaluate(
      ([e, p, c]) => (window as unknown as ProbeWindow).authProbe.completeMFALogin(e, p, c),
      [email, password, code] as const,
    ),
  logout: (page: Page) =>
    page.evaluate(() => (window as unknown as ProbeWindow).authProbe.logout()),
  refresh: (page: Page) =>
    page.evaluate(() => (window as unknown as ProbeWindow).authProbe.refresh()),
  ownProfile: (page: Page) =>
    page.evaluate(() => (window as unknown as ProbeWindow).authProbe.ownProfile()),
  revocations: (page: Page) =>
    page.evaluate(() => [...(window as unknown as ProbeWindow).authProbe.revocations]),
};
