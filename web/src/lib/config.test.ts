import { afterEach, describe, expect, it, vi } from 'vitest';

async function loadConfig(env: Record<string, string> = {}) {
  for (const [name, value] of Object.entries(env)) vi.stubEnv(name, value);
  vi.resetModules();
  return (await import('./config')).config;
}

afterEach(() => {
  vi.unstubAllEnvs();
});

describe('config', () => {
  it('points every remote address at the local platform server by default', async () => {
    const config = await loadConfig();
    const addresses = [
      config.apiBackend,
      config.realtimeUrl,
      config.appUrl,
      config.previewUrl,
      config.mediaServerUrl,
      config.logoUrl,
      config.appStoreUrl,
      config.playStoreUrl,
      config.downloadUrl,
    ];
    for (const address of addresses)
      expect(address).toMatch(/^(http|ws):\/\/127\.0\.0\.1:8787(\/|$)/);
    expect(config.apiBackend).toBe('http://127.0.0.1:8787');
    expect(config.webDomain).toBe('127.0.0.1');
    expect(config.adAccount).toBe('');
  });

  it('moves every default address to the local platform port it was built for', async () => {
    const config = await loadConfig({ VITE_LOCAL_PLATFORM_PORT: '9100' });
    expect(config).toMatchObject({
      apiBackend: 'http://127.0.0.1:9100',
      previewUrl: 'http://127.0.0.1:9100/preview',
      mediaServerUrl: 'ws://127.0.0.1:9100/media',
      vpnApiBase: 'http://127.0.0.1:9100/vpn/api/v1',
    });
  });

  it('takes the VPN service address and attestation text from the build settings', async () => {
    expect((await loadConfig()).vpnAttestation).toMatch(/^[a-z-]{24}$/);
    const config = await loadConfig({
      VITE_VPN_API_BASE: 'https://vpn.example.org/api/v1/',
      VITE_VPN_ATTESTATION: ' other-attestation ',
    });
    expect([config.vpnApiBase, config.vpnAttestation]).toEqual(['https://vpn.example.org/api/v1', 'other-attestation']);
  });

  it('takes the build settings, without trailing slashes', async () => {
    const config = await loadConfig({
      VITE_API_BACKEND: 'https://api.example.org/',
      VITE_PREVIEW_URL: ' https://preview.example.org// ',
      VITE_WEB_DOMAIN: 'example.org',
      VITE_AD_ACCOUNT: 'ca-pub-1',
      VITE_APP_URL: '',
    });
    expect(config).toMatchObject({
      apiBackend: 'https://api.example.org',
      previewUrl: 'https://preview.example.org',
      webDomain: 'example.org',
      adAccount: 'ca-pub-1',
      appUrl: 'http://127.0.0.1:8787',
    });
  });
});
