import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { expect, test } from '../lib/fixtures';
import type { ProbeFetchOptions } from '../../web/src/probes/api/types';
import { createUser, forgetReceived, mintToken, received, scriptFailure } from '../lib/platform';
import { openProbe } from '../lib/probe';
import type { StaticServer } from '../../testserver/src/staticServer';

async function openApiProbe(page: Page, probes: StaticServer, platform: PlatformServer) {
  await openProbe(page, probes, 'apiProbe', { api: platform.url });
  await forgetReceived(platform);
}

function setSession(page: Page, token: string | null, refreshed: string | null = null) {
  return page.evaluate(([t, r]) => window.apiProbe!.setSession(t, r), [
    token,
    refreshed,
  ] as const);
}

function profile(page: Page, userId: string, options: ProbeFetchOptions = {}) {
  return page.evaluate(([id, o]) => window.apiProbe!.profile(id, o), [
    userId,
    options,
  ] as const);
}

test('calls the local platform server with and without a token and shows the ApiError texts', async ({
  page,
  probes,
  platform,
}) => {
  await openApiProbe(page, probes, platform);
  const { user, accessToken } = await createUser(platform, 'ana');

  await setSession(page, null);
  expect(await profile(page, user.id)).toBe('ApiError 401: No authentication token available');
  expect(await received(platform)).toEqual([]);
  expect(await profile(page, user.id, { auth: 'optional' })).toBe(
    'ApiError 401: Authentication required',
  );

  await setSession(page, accessToken);
  expect(await profile(page, user.id)).toBe('ok: ana');
  expect(await profile(page, '0123456789abcdef01234567')).toBe('ApiError 404: User not found');

  await expect(page.locator('#results li')).toHaveText([
    'ApiError 401: No authentication token available',
    'ApiError 401: Authentication required',
    'ok: ana',
    'ApiError 404: User not found',
  ]);
  expect(
    (await received(platform)).map(({ auth, status, origin }) => ({ auth, status, origin })),
  ).toEqual([
    { auth: 'none', status: 401, origin: probes.url },
    { auth: 'valid', status: 200, origin: probes.url },
    { auth: 'valid', status: 404, origin: probes.url },
  ]);
});

test('an expired token is refreshed once and the request repeated with the new one', async ({
  page,
  probes,
  platform,
}) => {
  await openApiProbe(page, probes, platform);
  const { user, accessToken } = await createUser(platform, 'ben');
  const expired = await mintToken(platform, user.id, -1);

  await setSession(page, expired, accessToken);
  expect(await profile(page, user.id)).toBe('ok: ben');
  await setSession(page, expired, expired);
  expect(await profile(page, user.id)).toBe('ApiError 401: Invalid or expired token');
  expect((await received(platform)).map(({ auth, status }) => `${auth} ${status}`)).toEqual([
    'invalid 401',
    'valid 200',
    'invalid 401',
    'invalid 401',
  ]);
});

test('a 429 with Retry-After is waited out; without retries its message is shown', async ({
  page,
  probes,
  platform,
}) => {
  await openApiProbe(page, probes, platform);
  const { user, accessToken } = await createUser(platform, 'cleo');
  await setSession(page, accessToken);

  // Back-off alone would wait 1 to 1.5 s: a 2 s wait shows the page could read Retry-After.
  await scriptFailure(platform, { path: '/get_profile', status: 429, retryAfter: '2' });
  const waited = await page.evaluate(async (id) => {
    const started = performance.now();
    const text = await window.apiProbe!.profile(id, { retries: 1 });
    return { text, ms: performance.now() - started };
  }, user.id);
  expect(waited.text).toBe('ok: cleo');
  expect(waited.ms).toBeGreaterThanOrEqual(2000);

  await scriptFailure(platform, { path: '/get_profile', status: 429, retryAfter: '2' });
  expect(await profile(page, user.id)).toBe('ApiError 429: Too many requests');
  await scriptFailure(platform, {
    path: '/get_profile',
    status: 503,
    message: 'Maintenance',
    times: 2,
  });
  expect(await profile(page, user.id, { retries: 1 })).toBe('ApiError 503: Maintenance');
  expect((await received(platform)).map(({ status }) => status)).toEqual([429, 200, 429, 503, 503]);
});
