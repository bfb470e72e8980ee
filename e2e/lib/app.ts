// The built web client in a test: storage seeded before it first loads, sessions, status gates.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount } from './auth';

/** An empty page on the app's origin, to set storage before the client first loads. */
export async function seedStorage(
  page: Page,
  baseURL: string,
  local: Record<string, string>,
  session: Record<string, string> = {},
): Promise<void> {
  await page.route(`${baseURL}/__seed`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>seed</title>' }),
  );
  await page.goto('/__seed');
  await page.evaluate(
    ([l, s]) => {
      for (const [k, v] of Object.entries(l)) localStorage.setItem(k, v);
      for (const [k, v] of Object.entries(s)) sessionStorage.setItem(k, v);
    },
    [local, session] as const,
  );
}

/** A signed-in session as a previous visit would have left it: the refresh token in storage. */
export async function storedSession(platform: PlatformServer) {
  const account = await createAccount(platform);
  const response = await fetch(`${platform.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: account.email, password: account.password }),
  });
  const body = (await response.json()) as { refreshToken: string; sessionId: string };
  return {
    userId: account.id,
    storage: { vornel_refresh_token: body.refreshToken, vornel_session_id: body.sessionId },
  };
}

export async function setGate(platform: PlatformServer, userId: string, type: string | null) {
  const response = await fetch(`${platform.url}/__control/auth/gate`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ userId, type }),
  });
  if (!response.ok) throw new Error(`gate: HTTP ${response.status}`);
}
