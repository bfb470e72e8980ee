// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { authPost } from './authPost';
import { markerCookie } from './storage';

describe('markerCookie', () => {
  it.each([
    ['http:', '127.0.0.1', 'vornel.example', 'vornel_jwt=1; Path=/; SameSite=Lax; Max-Age=2592000'],
    [
      'https:',
      'app.vornel.example',
      'vornel.example',
      'vornel_jwt=1; Path=/; SameSite=Lax; Max-Age=2592000; Secure; Domain=vornel.example',
    ],
    [
      'https:',
      'vornel.example',
      'vornel.example',
      'vornel_jwt=1; Path=/; SameSite=Lax; Max-Age=2592000; Secure; Domain=vornel.example',
    ],
    [
      'https:',
      'evilvornel.example',
      'vornel.example',
      'vornel_jwt=1; Path=/; SameSite=Lax; Max-Age=2592000; Secure',
    ],
  ])('%s//%s under %s', (protocol, hostname, domain, expected) => {
    expect(markerCookie('1', 2_592_000, { protocol, hostname }, domain)).toBe(expected);
  });

  it('expires the marker empty', () => {
    expect(markerCookie('', 0, { protocol: 'http:', hostname: 'localhost' }, 'x.example')).toBe(
      'vornel_jwt=; Path=/; SameSite=Lax; Max-Age=0',
    );
  });
});

describe('authPost', () => {
  afterEach(() => vi.unstubAllGlobals());

  function answer(status: number, body: string | null) {
    const fetch = vi.fn(async () => new Response(body, { status }));
    vi.stubGlobal('fetch', fetch);
    return fetch;
  }

  it.each([
    [
      401,
      null,
      {
        success: false,
        error: 'HTTP 401',
        message:
          'Empty response from server (status 401). The endpoint may not exist or the backend may be unreachable.',
      },
    ],
    [
      502,
      `<html>${'x'.repeat(300)}`,
      {
        success: false,
        error: 'HTTP 502',
        message: `Non-JSON response from server (status 502): <html>${'x'.repeat(194)}`,
      },
    ],
    [403, '{"success":false,"message":"no"}', { success: false, error: 'HTTP 403', message: 'no' }],
    [
      409,
      '{"success":false,"error":"REFRESH_TOKEN_RACE"}',
      { success: false, error: 'REFRESH_TOKEN_RACE' },
    ],
    [200, '{"success":true,"accessToken":"a"}', { success: true, accessToken: 'a' }],
  ])('status %s, body %s', async (status, body, expected) => {
    answer(status, body);
    expect(await authPost('http://127.0.0.1:1/x', { a: 1 })).toEqual(expected);
  });

  it('sends JSON with the bearer token when one is given', async () => {
    const fetch = answer(200, '{}');
    await authPost('http://127.0.0.1:1/x', { a: 1 }, 'tok');
    expect(fetch).toHaveBeenCalledWith('http://127.0.0.1:1/x', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer tok' },
      body: '{"a":1}',
    });
  });
});
