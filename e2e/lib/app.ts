// The built web client in a test: storage seeded before it first loads, sessions, status gates.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { createAccount, loginOverRest } from './auth';
import { control } from './platform';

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

/** A signed-in session left in storage as a previous visit would leave it; answers the user's id. */
export async function seedStoredSession(page: Page, platform: PlatformServer, baseURL: string) {
  const account = await createAccount(platform);
  const { refreshToken, sessionId } = await loginOverRest(platform, account);
  await seedStorage(page, baseURL, {
    vornel_refresh_token: refreshToken,
    vornel_session_id: sessionId,
  });
  return account.id;
}

export function setGate(platform: PlatformServer, userId: string, type: string | null) {
  return control(platform, 'auth/gate', 'POST', { userId, type });
}
