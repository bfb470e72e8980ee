// The authentication test page and the platform server's sign-in control calls, as tests use them.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { control } from './platform';
import { openProbe, probeCalls, waitForProbe } from './probe';
import type { StaticServer } from '../../testserver/src/staticServer';

/** A sign-in control call: a GET without a body, a POST with one. */
export function authControl<T>(platform: PlatformServer, path: string, body?: unknown) {
  return control<T>(platform, `auth/${path}`, body === undefined ? 'GET' : 'POST', body);
}

let accounts = 0;

/** A new account that can sign in with its password (and a one-time code when asked). */
export async function createAccount(platform: PlatformServer, options: { totp?: boolean; name?: string } = {}) {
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
      ...(options.name ? { name: options.name } : {}),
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

/** Opens the authentication test page and waits for its start-up restore to settle. */
export const openAuthProbe = (page: Page, probes: StaticServer, platform: PlatformServer) =>
  openProbe(page, probes, 'authProbe', { api: platform.url });

export const waitReady = (page: Page) => waitForProbe(page, 'authProbe');

export const call = probeCalls('authProbe');

// A list on the page object, not a method: copied out as it stands.
export const revocations = (page: Page) => page.evaluate(() => [...window.authProbe!.revocations]);
