// Build-time settings; each is read once by src/lib/config.ts.
interface ImportMetaEnv {
  readonly VITE_LOCAL_PLATFORM_PORT?: string;
  readonly VITE_API_BACKEND?: string;
  readonly VITE_REALTIME_URL?: string;
  readonly VITE_APP_URL?: string;
  readonly VITE_PREVIEW_URL?: string;
  readonly VITE_MEDIA_SERVER_URL?: string;
  readonly VITE_WEB_DOMAIN?: string;
  readonly VITE_LOGO_URL?: string;
  readonly VITE_APP_STORE_URL?: string;
  readonly VITE_PLAY_STORE_URL?: string;
  readonly VITE_DOWNLOAD_URL?: string;
  readonly VITE_AD_ACCOUNT?: string;
  readonly VITE_ANDROID_APP_ID?: string;
  readonly VITE_AD_TAG_URL?: string;
  readonly VITE_VPN_API_BASE?: string;
  readonly VITE_VPN_ATTESTATION?: string;
}

declare module '*.po' {
  import type { Messages } from '@lingui/core';
  export const messages: Messages;
}
