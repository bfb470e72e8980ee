// Every screen of the web client that a reviewer should see, each with the steps that bring it up.
// The gallery (gallery/shots.spec.ts) photographs them; the accessibility suite checks each one.
import type { BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import type { StaticServer } from '../../testserver/src/staticServer';
import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { installFakeTunnel } from './fakeTunnel';
import { pointGatewayAt, seedStorage, seedStoredSession, setGate } from './app';
import { createAccount, loginOverRest } from './auth';
import { control, createServer, restAs } from './platform';
import { openSignedIn, probeCalls } from './probe';
import { seedTimeline } from './timeline';

export type Mode = 'dark' | 'light';

export interface GalleryContext {
  page: Page;
  context: BrowserContext;
  platform: PlatformServer;
  baseURL: string;
  /** The test pages, for screens that only a test page shows so far. */
  probes: StaticServer;
}

export interface GalleryPage {
  /** File-name part: letters, digits and "-". */
  name: string;
  title: string;
  /** Brings the screen up and waits until it is there. */
  open(ctx: GalleryContext): Promise<void>;
}

/** The stored colour mode, set before the client's first script runs. */
export async function useMode(context: BrowserContext, mode: Mode): Promise<void> {
  await context.addInitScript((stored) => localStorage.setItem('theme', stored), mode);
}

const ready = (page: Page, selector: string) => page.locator(selector).first().waitFor({ state: 'visible' });

async function signInForm(page: Page, email: string, password: string) {
  await page.goto('/login');
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

async function gated({ page, platform, baseURL }: GalleryContext, gate: string) {
  const userId = await seedStoredSession(page, platform, baseURL);
  await setGate(platform, userId, gate);
  await page.goto('/');
}

/** Signed in, with the signed-in routes' chunks loaded, so going offline breaks no page load. */
async function signedInAndLoaded({ page, platform, baseURL }: GalleryContext) {
  await seedStoredSession(page, platform, baseURL);
  await page.goto('/dashboard');
  // Drawn, so every chunk of the page is in: a scene that takes the network away must not fail one.
  await page.getByTestId('no-conversations').waitFor();
}

async function registerOverRest(platform: PlatformServer) {
  const username = `gallery_${Date.now().toString(36)}`;
  const account = { email: `${username}@example.test`, password: 'correct horse battery', username, name: 'Gallery' };
  await fetch(`${platform.url}/api/auth/register`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(account),
  });
  return account;
}

const timeline = probeCalls('timelineProbe');

/** The message views on a seeded channel (the test page stands in for the channel view). */
async function seededTimeline({ page, platform, probes }: GalleryContext) {
  const seeded = await seedTimeline(platform);
  await openSignedIn(page, probes, platform, seeded.owner, {
    name: 'timelineProbe',
    signedIn: (signed) => timeline(signed, 'connected'),
  });
  await timeline(page, 'open', seeded.channelId, seeded.serverId);
  await ready(page, '.katex');
  await ready(page, '.md-code-body .token');
  return seeded;
}

const SERVER_NAMES = ['Lounge', 'Raid Night', 'Speedrunners', 'Pixel Art', 'Study Hall', 'Retro Club'];

/** Signed in at /dashboard with `servers` of the names above, the gateway relayed to the platform. */
async function inFrame({ page, context, platform, baseURL }: GalleryContext, servers: number) {
  await pointGatewayAt(context, () => platform);
  const userId = await seedStoredSession(page, platform, baseURL);
  const made = [];
  for (const name of SERVER_NAMES.slice(0, servers)) made.push(await createServer(platform, userId, name));
  await page.goto('/dashboard');
  await ready(page, '[data-testid="frame"]');
  if (servers > 0) await page.locator('[data-testid="rail-servers"] [data-server-id]').nth(Math.min(servers, 4) - 1).waitFor();
  return made.map((server) => server.id);
}

/** A conversation with someone who is not a friend yet: their message, the relationship bar. */
async function conversation(ctx: GalleryContext) {
  const { page, context, platform, baseURL } = ctx;
  await pointGatewayAt(context, () => platform);
  const userId = await seedStoredSession(page, platform, baseURL);
  const peer = await createAccount(platform, { name: 'Rin Alvarez' });
  await restAs(platform, peer.id, '/send_message', { isDirect: true, receiverId: userId, content: 'Are you up for a match tonight?' });
  await restAs(platform, peer.id, '/friends/add', { friendId: userId, message: 'gg earlier' });
  await page.goto(`/dm/${peer.id}`);
  await ready(page, '.dm-relationship');
  await ready(page, '[data-message-id]');
}

/** Signed in at the dashboard; on wide screens the user panel at the foot of the home sidebar. */
async function dashboard(ctx: GalleryContext): Promise<boolean> {
  const { page } = ctx;
  await inFrame(ctx, 0);
  const wide = (page.viewportSize()?.width ?? 0) >= 768;
  if (wide) await ready(page, '.vn-user-panel');
  return wide;
}

/** Signed in on the settings page; on a phone, with `tab` chosen from the list. */
async function settings(ctx: GalleryContext, tab: string | null) {
  const { page } = ctx;
  await inFrame(ctx, 0);
  await page.goto('/settings');
  await ready(page, '.vn-settings-nav, .vn-settings-content');
  const narrow = (page.viewportSize()?.width ?? 0) < 768;
  if (narrow && tab) await page.locator(`.vn-settings-nav-item[data-tab="${tab}"]`).click();
  else if (!narrow && tab && tab !== 'account') await page.locator(`.vn-settings-nav-item[data-tab="${tab}"]`).click();
  if (tab) await ready(page, `.vn-settings-content[data-tab="${tab}"]`);
  // The tab's own chunk in place, not its loading line.
  await page.locator('.vn-settings-loading').waitFor({ state: 'detached' });
  if (tab === 'account') await ready(page, '.vn-account-form');
}

/** A picture drawn in the page, as a file chooser would hand it over. */
async function galleryPicture(page: Page): Promise<Buffer> {
  const base64 = await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 600;
    canvas.height = 400;
    const context = canvas.getContext('2d')!;
    const gradient = context.createLinearGradient(0, 0, 600, 400);
    gradient.addColorStop(0, '#3a7bd5');
    gradient.addColorStop(1, '#ffc928');
    context.fillStyle = gradient;
    context.fillRect(0, 0, 600, 400);
    context.fillStyle = '#ffffff';
    context.beginPath();
    context.arc(300, 200, 110, 0, Math.PI * 2);
    context.fill();
    return canvas.toDataURL('image/png').split(',')[1]!;
  });
  return Buffer.from(base64, 'base64');
}

async function serverDialog(ctx: GalleryContext, mode: 'Create' | 'Join') {
  await dashboard(ctx);
  await ctx.page.getByRole('button', { name: 'Add a Server' }).click();
  if (mode === 'Join') await ctx.page.getByRole('button', { name: 'Join', exact: true }).click();
  await ready(ctx.page, `[role="dialog"][aria-label="${mode} Server"]`);
}

const composer = probeCalls('composerProbe');

/** The composer under a seeded channel, with its mention suggestions open. */
async function composerWithSuggestions({ page, platform, probes }: GalleryContext) {
  const seeded = await seedTimeline(platform);
  await openSignedIn(page, probes, platform, seeded.owner, {
    name: 'composerProbe',
    signedIn: (signed) => composer(signed, 'connected'),
  });
  await composer(page, 'open', seeded.channelId, seeded.serverId);
  await page.getByRole('combobox').click();
  await page.keyboard.type('see you @Bo');
  await ready(page, '[role="option"]');
}

/** The VPN page inside a fake shell, over the VPN service's regions, measured and ready. */
async function vpnPage(ctx: GalleryContext, connect: boolean) {
  const { page, platform } = ctx;
  await control(platform, 'vpn/reset', 'POST');
  await control(platform, 'vpn/regions', 'POST', { regions: GALLERY_REGIONS, callerCountry: 'DE', nearestRegion: 'Frankfurt' });
  await page.addInitScript(installFakeBridge, {});
  await page.addInitScript(installFakeTunnel, { pings: GALLERY_PINGS });
  await inFrame(ctx, 2);
  await page.goto('/vpn');
  await ready(page, '[data-region="Amsterdam"] .vpn-latency.is-success');
  if (!connect) return;
  await page.getByTestId('vpn-main').click();
  await ready(page, '.vpn-peer');
}

const GALLERY_REGIONS = [
  { region: 'Frankfurt', country_code: 'DE', flag: '🇩🇪', distance_km: 420, load_pct: 35, gateways: [{ host: '127.0.0.11' }] },
  { region: 'Amsterdam', country_code: 'NL', flag: '🇳🇱', distance_km: 610, load_pct: 12, gateways: [{ host: '127.0.0.12' }] },
  { region: 'London', country_code: 'GB', flag: '🇬🇧', distance_km: 930, load_pct: 55, gateways: [{ host: '127.0.0.13' }] },
  { region: 'Stockholm', country_code: 'SE', flag: '🇸🇪', distance_km: 1310, load_pct: 71, gateways: [{ host: '127.0.0.14' }] },
  { region: 'New York', country_code: 'US', flag: '🇺🇸', distance_km: 6200, load_pct: 64, gateways: [{ host: '127.0.0.15' }] },
  { region: 'Tokyo', country_code: 'JP', flag: '🇯🇵', distance_km: 9350, load_pct: 88, premium_only: true, gateways: [{ host: '127.0.0.16' }] },
  { region: 'Sydney', country_code: 'AU', flag: '', distance_km: null, load_pct: 20, gateways: [] },
];
const GALLERY_PINGS = { '127.0.0.11': 31, '127.0.0.12': 18, '127.0.0.13': 44, '127.0.0.14': 62, '127.0.0.15': 151, '127.0.0.16': 240 };

export const GALLERY_PAGES: readonly GalleryPage[] = [
  {
    name: 'sign-in',
    title: 'Sign-in',
    open: async ({ page }) => {
      await page.goto('/login');
      await ready(page, 'input[type="email"]');
    },
  },
  {
    name: 'sign-in-shell',
    title: 'Sign-in with the title bar (shell only, behind the fake bridge)',
    open: async ({ page }) => {
      await page.addInitScript(installFakeBridge, {});
      await page.goto('/login');
      await ready(page, 'input[type="email"]');
      await ready(page, '[data-testid="title-bar"] .titlebar-control');
    },
  },
  {
    name: 'sign-in-failed',
    title: 'Sign-in, wrong password',
    open: async ({ page, platform }) => {
      const account = await createAccount(platform);
      await signInForm(page, account.email, 'not the password');
      await ready(page, '.auth-notice-error');
    },
  },
  {
    name: 'sign-in-unverified',
    title: 'Sign-in, address not confirmed',
    open: async ({ page, platform }) => {
      const account = await registerOverRest(platform);
      await signInForm(page, account.email, account.password);
      await ready(page, 'text=Verify your email to continue');
    },
  },
  {
    name: 'sign-in-second-factor',
    title: 'Sign-in, second factor',
    open: async ({ page, platform }) => {
      const account = await createAccount(platform, { totp: true });
      await signInForm(page, account.email, account.password);
      await ready(page, 'text=Two-factor authentication');
    },
  },
  {
    name: 'sign-in-deletion',
    title: 'Sign-in, account pending deletion',
    open: async ({ page, platform }) => {
      const account = await createAccount(platform);
      const { accessToken } = await loginOverRest(platform, account);
      await fetch(`${platform.url}/api/users/me/delete`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${accessToken}` },
        body: JSON.stringify({ currentPassword: account.password }),
      });
      await signInForm(page, account.email, account.password);
      await ready(page, 'text=Your account is pending deletion');
    },
  },
  {
    name: 'registration',
    title: 'Registration, with live checks',
    open: async ({ page }) => {
      await page.goto('/register');
      await page.getByPlaceholder('pick-a-handle').fill(`fresh_${Date.now().toString(36)}`);
      await page.getByLabel('Email').fill('ana+x@example.com');
      await page.getByLabel('Password').fill('short');
      await ready(page, 'text=Username is available');
      await ready(page, 'text=Email addresses with "+" are not allowed');
    },
  },
  {
    name: 'recovery',
    title: 'Password recovery',
    open: async ({ page }) => {
      await page.goto('/forgot-password');
      await ready(page, 'input[type="email"]');
    },
  },
  {
    name: 'recovery-sent',
    title: 'Password recovery, link sent',
    open: async ({ page, platform }) => {
      const account = await createAccount(platform);
      await page.goto('/forgot-password');
      await page.getByLabel('Email').fill(account.email);
      await page.getByRole('button', { name: 'Send reset link' }).click();
      await ready(page, 'text=Reset link sent');
    },
  },
  {
    name: 'reset-password',
    title: 'Password reset',
    open: async ({ page }) => {
      await page.goto('/reset-password?token=gallery');
      await ready(page, 'text=Create New Password');
    },
  },
  {
    name: 'verify-email-failed',
    title: 'E-mail confirmation, broken link',
    open: async ({ page }) => {
      await page.goto('/verify-email?token=not-a-token');
      await ready(page, 'text=Verification Failed');
    },
  },
  {
    name: 'review',
    title: 'Account under review',
    open: async (ctx) => {
      await gated(ctx, 'pending_verification');
      await ready(ctx.page, 'text=Account Pending Review');
    },
  },
  {
    name: 'disabled',
    title: 'Account disabled',
    open: async (ctx) => {
      await gated(ctx, 'account_disabled');
      await ready(ctx.page, 'text=Account Disabled');
    },
  },
  {
    name: 'onboarding-language',
    title: 'Onboarding, language',
    open: async (ctx) => {
      await gated(ctx, 'onboarding_incomplete');
      await ready(ctx.page, 'text=Skip for now');
    },
  },
  {
    name: 'onboarding-mode',
    title: 'Onboarding, dark or light',
    open: async (ctx) => {
      await gated(ctx, 'onboarding_incomplete');
      await ctx.page.getByRole('button', { name: 'Skip for now' }).click();
      await ready(ctx.page, 'text=Dark or light?');
    },
  },
  {
    name: 'oauth-callback',
    title: 'OAuth2 result',
    open: async ({ page }) => {
      await page.goto('/oauth2/callback?code=gallery-code&state=xyz');
      await ready(page, 'text=Authorization Complete');
    },
  },
  {
    name: 'oauth-callback-failed',
    title: 'OAuth2 result, refused',
    open: async ({ page }) => {
      await page.goto('/oauth2/callback?error=access_denied&error_description=The+user+said+no');
      await ready(page, 'text=Authorization Failed');
    },
  },
  {
    name: 'loading',
    title: 'Loading screen',
    open: async ({ page, platform, baseURL }) => {
      await seedStoredSession(page, platform, baseURL);
      // The session restore never answers, so the loading screen stays for its 5 s.
      await page.route('**/api/auth/refresh**', () => undefined);
      await page.goto('/');
      await ready(page, '.loading-screen');
      // Its label fades in; a check mid-fade would measure a half-transparent text.
      await page.waitForFunction(() => {
        const label = document.querySelector('.loading-label');
        return label !== null && getComputedStyle(label).opacity === '1';
      });
    },
  },
  {
    name: 'error',
    title: 'Error screen',
    open: async ({ page, baseURL }) => {
      // A page chunk that fails after the one reload already happened shows the error view.
      await seedStorage(page, baseURL, {}, { 'vornel:chunk-reload-attempted': String(Date.now()) });
      await page.route('**/assets/Login-*.js', (route) => route.abort());
      await page.goto('/login');
      await ready(page, '.error-view');
    },
  },
  {
    name: 'offline-banner',
    title: 'Offline banner',
    open: async (ctx) => {
      await signedInAndLoaded(ctx);
      await ctx.context.setOffline(true);
      await ready(ctx.page, '.offline-banner');
    },
  },
  {
    name: 'reconnect-overlay',
    title: 'Reconnect overlay',
    open: async (ctx) => {
      await signedInAndLoaded(ctx);
      await ctx.context.setOffline(true);
      await ctx.page.locator('.reconnect-overlay').waitFor({ state: 'visible', timeout: 15_000 });
    },
  },
  {
    name: 'message-timeline',
    title: 'Message groups, with code, math, a spoiler, mentions and a callout',
    open: async (ctx) => {
      await seededTimeline(ctx);
    },
  },
  {
    name: 'message-menu',
    title: 'Message actions menu',
    open: async (ctx) => {
      const seeded = await seededTimeline(ctx);
      await ctx.page.locator(`[data-message-id="${seeded.ids[1]}"]`).click({ button: 'right', position: { x: 80, y: 8 } });
      await ready(ctx.page, '[role="menu"]');
    },
  },
  {
    name: 'message-sheet',
    title: 'Message actions on a touch screen',
    open: async (ctx) => {
      const seeded = await seededTimeline(ctx);
      const message = ctx.page.locator(`[data-message-id="${seeded.ids[8]}"]`);
      await message.dispatchEvent('pointerdown', { pointerType: 'touch', clientX: 40, clientY: 40, isPrimary: true });
      await ready(ctx.page, '.message-sheet');
    },
  },
  {
    name: 'home',
    title: 'Home, a new user',
    open: async (ctx) => {
      await inFrame(ctx, 0);
      await ready(ctx.page, '[data-testid="no-conversations"]');
    },
  },
  {
    name: 'rail-drawer',
    title: 'Server rail with the drawer open',
    open: async (ctx) => {
      await inFrame(ctx, 6);
      await ctx.page.getByTestId('rail-drawer').click();
      await ready(ctx.page, '.server-drawer');
    },
  },
  {
    name: 'server-menu',
    title: 'Server context menu',
    open: async (ctx) => {
      await inFrame(ctx, 3);
      await ctx.page.getByRole('button', { name: 'Lounge', exact: true }).click({ button: 'right' });
      await ready(ctx.page, '.context-menu');
    },
  },
  {
    name: 'server-page',
    title: 'A server, in its default channel',
    open: async (ctx) => {
      await inFrame(ctx, 3);
      await ctx.page.getByRole('button', { name: 'Raid Night', exact: true }).click();
      await ready(ctx.page, '[data-testid="channel-header"]');
      await ready(ctx.page, '.message-list-start');
    },
  },
  {
    name: 'dm-page',
    title: 'Direct messages, a request from the peer',
    open: conversation,
  },
  {
    name: 'tab-bar',
    title: 'Tab bar (shell only, behind the fake bridge)',
    open: async (ctx) => {
      await ctx.page.addInitScript(installFakeBridge, {});
      await inFrame(ctx, 3);
      await ctx.page.getByRole('button', { name: 'Raid Night', exact: true }).click();
      await ctx.page.getByRole('button', { name: 'Lounge', exact: true }).click();
      await ready(ctx.page, '[data-testid="tab-bar"] .tab.is-active');
    },
  },
  {
    name: 'resource-dock',
    title: 'Resource dock, open with a sample (shell only, behind the fake bridge; wide screens)',
    open: async (ctx) => {
      await ctx.page.addInitScript(installFakeBridge, {
        replies: { get_resource_stats: { value: { cpu_percent: 7.4, app_memory_mb: 1536, net_rx_kbps: 184.2, net_tx_kbps: 12.6 } } },
      });
      await ctx.page.addInitScript(() => localStorage.setItem('vornel-resource-dock-expanded', '1'));
      if (!(await dashboard(ctx))) return;
      await ctx.page.locator('.resource-dock-panel').getByText('1.5 GB').waitFor();
    },
  },
  {
    name: 'status-menu',
    title: 'User panel, status menu (wide screens)',
    open: async (ctx) => {
      if (!(await dashboard(ctx))) return;
      await ctx.page.getByRole('button', { name: 'Change status' }).click();
      await ready(ctx.page, '.vn-panel-menu');
    },
  },
  {
    name: 'custom-status',
    title: 'Custom status (wide screens)',
    open: async (ctx) => {
      if (!(await dashboard(ctx))) return;
      await ctx.page.getByRole('button', { name: 'Change status' }).click();
      await ctx.page.getByRole('menuitem', { name: 'Set Custom Status' }).click();
      await ctx.page.getByPlaceholder("What's on your mind?").fill('Raiding tonight, back at ten');
      await ready(ctx.page, '.vn-custom-status');
    },
  },
  {
    name: 'server-create',
    title: 'Add a Server, create',
    open: async (ctx) => {
      await serverDialog(ctx, 'Create');
      await ctx.page.getByLabel('Server Name').fill('Night Owls');
      await ctx.page.getByLabel('Private').check();
    },
  },
  {
    name: 'server-join-refused',
    title: 'Add a Server, join refused',
    open: async (ctx) => {
      await serverDialog(ctx, 'Join');
      await ctx.page.getByLabel('Invite Link or Code').fill('nosuchcode');
      await ctx.page.getByRole('button', { name: 'Join Server' }).click();
      await ready(ctx.page, '[role="alertdialog"], [role="dialog"][aria-label="Join Failed"]');
      await ctx.page.keyboard.press('Escape');
      await ready(ctx.page, 'text=This invite is invalid or has been deleted.');
    },
  },
  {
    name: 'composer',
    title: 'Composer with mention suggestions',
    open: composerWithSuggestions,
  },
  {
    name: 'settings',
    title: 'Settings, as it opens (the list on a phone)',
    open: (ctx) => settings(ctx, null),
  },
  {
    name: 'settings-account',
    title: 'Settings, My Account with its preview',
    open: async (ctx) => {
      await settings(ctx, 'account');
      await ctx.page.getByLabel('Custom Status').fill('Raiding tonight');
      await ctx.page.getByLabel('About Me').fill('Healer main. Ask me about routes.');
      await ctx.page.getByLabel('Pronouns').fill('they/them');
      await ctx.page.getByLabel('Month').selectOption('04');
      await ctx.page.getByLabel('Day').selectOption('09');
    },
  },
  {
    name: 'settings-crop',
    title: 'Settings, cropping an avatar',
    open: async (ctx) => {
      await settings(ctx, 'account');
      const buffer = await galleryPicture(ctx.page);
      await ctx.page.getByTestId('avatar-input').setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer });
      await ready(ctx.page, '.vn-crop-area img');
    },
  },
  {
    name: 'settings-email-change',
    title: 'Settings, the e-mail change asks for the password',
    open: async (ctx) => {
      await settings(ctx, 'account');
      await ctx.page.getByLabel('Email', { exact: true }).fill(`changed_${Date.now().toString(36)}@example.test`);
      await ctx.page.getByRole('button', { name: 'Save Changes' }).click();
      await ready(ctx.page, '[role="dialog"] input[type="password"]');
    },
  },
  {
    name: 'settings-empty-tab',
    title: 'Settings, a tab not built yet (Notifications)',
    open: (ctx) => settings(ctx, 'notifications'),
  },
  {
    name: 'settings-password',
    title: 'Settings, password and two-factor authentication',
    open: (ctx) => settings(ctx, 'password'),
  },
  {
    name: 'settings-2fa-enrol',
    title: 'Settings, two-factor enrolment with its QR code',
    open: async (ctx) => {
      await settings(ctx, 'password');
      await ctx.page.getByRole('button', { name: 'Enable 2FA' }).click();
      await ready(ctx.page, '.vn-security-enrol img');
    },
  },
  {
    name: 'settings-sessions',
    title: 'Settings, the signed-in sessions',
    open: async (ctx) => {
      await settings(ctx, 'sessions');
      await ready(ctx.page, '.vn-security-session');
    },
  },
  {
    name: 'settings-timezone',
    title: 'Settings, the time format',
    open: (ctx) => settings(ctx, 'timezone'),
  },
  {
    name: 'settings-delete-account',
    title: 'Settings, the account deletion dialog',
    open: async (ctx) => {
      await settings(ctx, 'delete-account');
      await ctx.page.getByRole('button', { name: 'Delete account…' }).click();
      await ready(ctx.page, '.vn-security-modal');
    },
  },
  {
    name: 'settings-audiovideo',
    title: 'Settings, Voice & Video devices after a microphone test',
    open: async (ctx) => {
      await settings(ctx, 'audiovideo');
      await ctx.page.getByRole('combobox', { name: 'Microphone' }).locator('option').nth(1).waitFor({ state: 'attached' });
      await ctx.page.getByRole('button', { name: 'Test' }).first().click();
      // The test ends by itself after 5 s.
      await ready(ctx.page, 'text=Play Recording');
    },
  },
  {
    name: 'settings-audiovideo-audio',
    title: 'Settings, Voice & Video processing and push-to-talk',
    open: async (ctx) => {
      await settings(ctx, 'audiovideo');
      await ctx.page.getByRole('tab', { name: 'Audio' }).click();
      await ctx.page.getByRole('switch', { name: /Enable Push to Talk/ }).click();
      await ready(ctx.page, 'text=Release Delay');
    },
  },
  {
    name: 'settings-audiovideo-info',
    title: 'Settings, Voice & Video display options and device info',
    open: async (ctx) => {
      await settings(ctx, 'audiovideo');
      await ctx.page.getByRole('tab', { name: 'Info' }).click();
      await ready(ctx.page, 'text=Display Options');
    },
  },
  {
    name: 'settings-desktop',
    title: 'Settings, Desktop Settings with a refused close to tray (shell only, behind the fake bridge)',
    open: async (ctx) => {
      await ctx.page.addInitScript(installFakeBridge, {
        desktop: { autostart: true },
        replies: { set_close_to_tray: { error: "Couldn't create the tray icon: the desktop shows no tray icons (no StatusNotifier host)" } },
      });
      await settings(ctx, 'desktop');
      await ctx.page.getByRole('switch', { name: 'Close Button Minimizes to Tray' }).click();
      await ready(ctx.page, '.vn-settings-error');
    },
  },
  {
    name: 'settings-overlay',
    title: 'Settings, Overlay and its corner (shell only, behind the fake bridge)',
    open: async (ctx) => {
      await ctx.page.addInitScript(installFakeBridge, { replies: { show_overlay: { value: null } } });
      await settings(ctx, 'overlay');
      await ctx.page.getByRole('button', { name: 'Bottom Left' }).click();
      await ready(ctx.page, '.vn-corner[aria-pressed="true"]');
    },
  },
  {
    name: 'settings-themes',
    title: 'Settings, the default themes',
    open: (ctx) => settings(ctx, 'themes'),
  },
  {
    name: 'vpn',
    title: 'VPN page, regions measured (in the shell)',
    open: (ctx) => vpnPage(ctx, false),
  },
  {
    name: 'vpn-connected',
    title: 'VPN page, connected (in the shell)',
    open: (ctx) => vpnPage(ctx, true),
  },
];
