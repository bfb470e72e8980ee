import { afterEach, describe, expect, it } from 'vitest';
import { loadVpn } from './vpnTestKit';

afterEach(() => localStorage.clear());

async function client() {
  const harness = await loadVpn({ shell: false });
  return { ...harness, api: await import('./api') };
}

describe('VPN service client', () => {
  it.each([
    ['a 204 answer', { status: 204 }, undefined],
    ['an empty 200 answer', { status: 200, text: '' }, null],
    ['a 200 answer that is not JSON', { status: 200, text: 'plain words' }, 'plain words'],
    ['a JSON answer', { status: 200, body: { a: 1 } }, { a: 1 }],
  ])('completes %s with its value', async (_, answer, value) => {
    const { api, serve } = await client();
    serve('GET /regions', answer);
    await expect(api.vpnRequest('/regions')).resolves.toEqual(value);
  });

  it.each([
    ['a 502 HTML page', { status: 502, text: '<html>Bad Gateway</html>' }, 502, 'unknown', 'HTTP 502', undefined],
    [
      'a 401 with the service fields',
      { status: 401, body: { error: 'invalid_token', message: 'Token expired', details: { at: 1 } } },
      401,
      'invalid_token',
      'Token expired',
      { at: 1 },
    ],
    ['no answer', { networkError: 'Failed to fetch' }, 0, 'network_error', 'Failed to fetch', undefined],
  ])('fails %s with a VpnApiError', async (_, answer, status, code, message, details) => {
    const { api, serve } = await client();
    serve('GET /regions', answer);
    const error = await api.getRegions().catch((reason: unknown) => reason);
    expect(error).toBeInstanceOf(api.VpnApiError);
    expect(error).toMatchObject({ status, code, message });
    expect((error as { details?: unknown }).details).toEqual(details);
    expect(Object.hasOwn(error as object, 'details')).toBe(details !== undefined);
  });

  it('sends the JSON headers only with a body and the bearer only with a token', async () => {
    const { api, requests } = await client();
    await api.getRegions();
    await api.releasePeer('tok', 'dev');
    expect(requests[0]?.headers).toEqual({ Accept: 'application/json' });
    expect(requests[1]?.headers).toEqual({
      Accept: 'application/json',
      'Content-Type': 'application/json',
      Authorization: 'Bearer tok',
    });
  });

  it('registers with the built-in attestation text', async () => {
    const { api, requests } = await client();
    await api.enrolGuest('dev', 'other');
    expect(requests[0]?.body).toEqual({ device_id: 'dev', platform: 'other', attestation_token: 'vornel-desktop-integrate' });
    expect('vornel-desktop-integrate').toMatch(/^[a-z-]{24}$/);
  });

  it('leaves an absent region out of a connect request and sends platform "other"', async () => {
    const { api, requests } = await client();
    await api.requestPeer('tok', 'dev');
    await api.requestPeer('tok', 'dev', 'Frankfurt');
    expect(requests.map((r) => r.body)).toEqual([
      { device_id: 'dev', platform: 'other' },
      { device_id: 'dev', region: 'Frankfurt', platform: 'other' },
    ]);
  });

  it('reads the peer with the device id percent-encoded, null on 404, failing on 500', async () => {
    const { api, serve, requests } = await client();
    serve('GET /peer', { status: 404, body: { error: 'peer_not_found', message: 'No peer' } });
    await expect(api.getPeer('tok', 'a/b+c=d')).resolves.toBeNull();
    expect(requests[0]?.path).toBe('/peer?device_id=a%2Fb%2Bc%3Dd');
    serve('GET /peer', { status: 500, body: { message: 'Boom' } });
    await expect(api.getPeer('tok', 'dev')).rejects.toMatchObject({ status: 500, message: 'Boom' });
  });
});
