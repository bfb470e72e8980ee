// Every remote address of the web client, fixed at build time through Vite env (VITE_...).
// The defaults point at the local platform server (testserver/, started by scripts/run).

const env = import.meta.env;

/** `scripts/run --port N` builds the client for a platform server on another port. */
export const LOCAL_PLATFORM_PORT = /^\d{1,5}$/.test(env.VITE_LOCAL_PLATFORM_PORT ?? '')
  ? Number(env.VITE_LOCAL_PLATFORM_PORT)
  : 8787;
const LOCAL_PLATFORM = `http://127.0.0.1:${LOCAL_PLATFORM_PORT}`;

function address(value: string | undefined, fallback: string): string {
  const chosen = value?.trim() || fallback;
  return chosen.replace(/\/+$/, '');
}

export interface ClientConfig {
  /** REST API base: scheme and host, no trailing slash. */
  apiBackend: string;
  /** Realtime gateway and call signalling (Socket.IO). */
  realtimeUrl: string;
  /** Public address of the web client; invite links start with it. */
  appUrl: string;
  /** Public server-preview site. */
  previewUrl: string;
  /** Default media server for call rooms. */
  mediaServerUrl: string;
  /** The platform's web domain: marker cookie and trusted link hosts. */
  webDomain: string;
  /** Hosted logo image. */
  logoUrl: string;
  /** Store and download pages of the open-in-app banner. */
  appStoreUrl: string;
  playStoreUrl: string;
  downloadUrl: string;
  /** Android application id, for the open-in-app intent. */
  androidAppId: string;
  /** Advertising tag account and script address; either empty keeps the tag off. */
  adAccount: string;
  adTagUrl: string;
  /** VPN service API base: its path ends in "/api/v1", no trailing slash. */
  vpnApiBase: string;
  /** The text by which the VPN service recognises this client when a device registers. */
  vpnAttestation: string;
  /** Logger switches: both off in the production build. */
  logging: { enabled: boolean; verbose: boolean };
}

export const config: Readonly<ClientConfig> = Object.freeze({
  apiBackend: address(env.VITE_API_BACKEND, LOCAL_PLATFORM),
  realtimeUrl: address(env.VITE_REALTIME_URL, LOCAL_PLATFORM),
  appUrl: address(env.VITE_APP_URL, LOCAL_PLATFORM),
  previewUrl: address(env.VITE_PREVIEW_URL, `${LOCAL_PLATFORM}/preview`),
  mediaServerUrl: address(env.VITE_MEDIA_SERVER_URL, `ws://127.0.0.1:${LOCAL_PLATFORM_PORT}/media`),
  webDomain: env.VITE_WEB_DOMAIN?.trim() || '127.0.0.1',
  logoUrl: address(env.VITE_LOGO_URL, `${LOCAL_PLATFORM}/images/logo.png`),
  appStoreUrl: address(env.VITE_APP_STORE_URL, `${LOCAL_PLATFORM}/download/ios`),
  playStoreUrl: address(env.VITE_PLAY_STORE_URL, `${LOCAL_PLATFORM}/download/android`),
  downloadUrl: address(env.VITE_DOWNLOAD_URL, `${LOCAL_PLATFORM}/download`),
  androidAppId: env.VITE_ANDROID_APP_ID?.trim() || 'com.vornel.app',
  adAccount: env.VITE_AD_ACCOUNT?.trim() ?? '',
  adTagUrl: env.VITE_AD_TAG_URL?.trim() ?? '',
  vpnApiBase: address(env.VITE_VPN_API_BASE, `${LOCAL_PLATFORM}/vpn/api/v1`),
  vpnAttestation: env.VITE_VPN_ATTESTATION?.trim() || 'vornel-desktop-integrate',
  logging: Object.freeze({ enabled: env.DEV, verbose: env.DEV }),
});
