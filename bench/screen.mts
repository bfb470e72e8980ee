// What the benchmarks that watch a real window share: where the splash and the sign-in form show,
// found by drawing them in Chromium, and a window's pixels read back from X.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from '../e2e/node_modules/playwright-core/index.mjs';
import { installFakeBridge } from '../web/src/lib/testing/fakeBridge';

// The sign-in form can be used: its fields and its submit button are there and enabled, and
// neither the splash nor a route's loading fallback shows. Plain text for the page: the runner's
// transform would wrap a named helper in a function the page lacks.
export const formUsable = `(() => {
  const usable = (selector) => {
    const element = document.querySelector(selector);
    return !!element && !element.disabled && element.getClientRects().length > 0;
  };
  return location.pathname === '/login' && !document.querySelector('.splash, .loading-screen') &&
    usable('input[type="email"]') && usable('input[type="password"]') && usable('button[type="submit"]');
})()`;

export function x(cmd: string, args: string[]): string {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}
export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

export interface Point {
  x: number;
  y: number;
}
// Where to look in a window of one size, and what each look must show.
export interface Marks {
  splash: Point[];
  splashColours: string[];
  // The password field, then the submit button.
  form: Point[];
  formColours: string[];
}

/** The colours (RRGGBB) of a PNG at these points. */
export function pixels(png: Buffer, points: Point[]): string[] {
  try {
    const format = points.map((p) => `%[hex:p{${p.x},${p.y}}]`).join(' ');
    const out = execFileSync('convert', ['png:-', '-format', format, 'info:'], { input: png, encoding: 'utf8' });
    return out.trim().split(/\s+/).map((hex) => hex.slice(0, 6).toUpperCase());
  } catch {
    return [];
  }
}

// Within a step or two per channel: compositing over a translucent fill may round differently.
const near = (a: string, b: string) =>
  a.length === 6 && b.length === 6 && [0, 2, 4].every((i) => Math.abs(parseInt(a.slice(i, i + 2), 16) - parseInt(b.slice(i, i + 2), 16)) <= 3);

const hex = (rgb: string) =>
  (rgb.match(/\d+/g) ?? []).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('').toUpperCase();

// A page in a context of its own at the window's size; for the shell behind the stand-in bridge.
async function pageAt(browser: Browser, width: number, height: number, shell: boolean): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  // As text, with the naming helper the runner's transform wraps inner functions in (see formUsable).
  if (shell) await page.addInitScript({ content: `var __name = (f) => f; (${installFakeBridge.toString()})({});` });
  return { context, page };
}

// No named helpers in the page's functions (see formUsable).
// Draws the splash (`splashUrl`: the document without its scripts) and the sign-in form (`appUrl`)
// in Chromium at the window's size and notes where and in which colours a window must show them.
// For the shell the page runs behind the stand-in bridge, so it draws the shell's title bar and the
// form sits where the shell draws it.
export async function calibrate(
  browser: Browser,
  splashUrl: string,
  appUrl: string,
  width: number,
  height: number,
  { shell }: { shell: boolean },
): Promise<Marks> {
  const { context, page } = await pageAt(browser, width, height, shell);
  try {
    await page.goto(splashUrl);
    const bar = await page.evaluate(() => {
      const element = document.querySelector('.splash-bar')!;
      const r = element.getBoundingClientRect();
      return {
        left: r.left,
        top: r.top,
        width: r.width,
        height: r.height,
        track: getComputedStyle(element).backgroundColor,
        slider: getComputedStyle(element, '::after').backgroundColor,
      };
    });
    const splash = [0.1, 0.3, 0.5, 0.7, 0.9].map((f) => ({
      x: Math.round(bar.left + bar.width * f),
      y: Math.round(bar.top + bar.height / 2),
    }));
    await page.goto(appUrl);
    await page.waitForFunction(formUsable);
    const form = await page.evaluate(() => {
      // Not the email field: it takes the focus when it loads, and a focused field wears the focus
      // colour in a window that has the focus and not in one that has not.
      const field = document.querySelector('input[type="password"]')!.getBoundingClientRect();
      const button = document.querySelector('button[type="submit"]')!.getBoundingClientRect();
      // Clear of the placeholder, the label and the corners.
      return [
        { x: Math.round(field.right - 8), y: Math.round(field.top + field.height / 2) },
        { x: Math.round(button.left + 8), y: Math.round(button.top + button.height / 2) },
      ];
    });
    const formColours = pixels(await page.screenshot({ animations: 'disabled', caret: 'hide' }), form);
    if (formColours.length !== form.length || formColours.some((c) => near(c, '1A1A1C'))) {
      throw new Error(`the sign-in form's points do not stand out from the page: ${formColours.join(' ')}`);
    }
    return { splash, splashColours: [hex(bar.track), hex(bar.slider)], form, formColours };
  } finally {
    await context.close();
  }
}

/** Chromium's command line for an `--app` window on `address`, with its profile in `profile`. */
export function chromiumAppArgs(address: string, profile: string): string[] {
  return [
    `--app=${address}`,
    `--user-data-dir=${profile}`,
    '--window-size=1200,800',
    '--no-first-run',
    '--no-default-browser-check',
    '--password-store=basic',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    // No infobar about the flags below, which would move the page.
    '--test-type',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
  ];
}

/** The first viewable top-level window titled `title`, or '' once `limitMs` after `start` passed. */
export function findWindow(title: string, start: number, limitMs: number): string {
  while (performance.now() - start < limitMs) {
    const tree = x('xwininfo', ['-root', '-tree']);
    const ids = [...tree.matchAll(new RegExp(`^\\s+(0x[0-9a-f]+) "${title}"`, 'gm'))].map((m) => m[1]!);
    const id = ids.find((w) => /IsViewable/.test(x('xwininfo', ['-id', w])));
    if (id) return id;
  }
  return '';
}

export function windowSize(id: string): { width: number; height: number } {
  const geometry = x('xwininfo', ['-id', id]);
  return { width: Number(/Width: (\d+)/.exec(geometry)?.[1]), height: Number(/Height: (\d+)/.exec(geometry)?.[1]) };
}

/**
 * The window's colours (RRGGBB) at these points, or [] when it cannot be read. Raw pixels, not a
 * PNG: encoding one took as long again as the read, and each read is a step of every figure.
 */
export function windowPixels(id: string, width: number, points: Point[]): string[] {
  let shot: Buffer;
  try {
    shot = execFileSync('import', ['-window', id, '-depth', '8', 'rgb:-'], { stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 28 });
  } catch {
    return [];
  }
  const at = (p: Point) => (p.y * width + p.x) * 3;
  if (points.some((p) => p.x < 0 || p.x >= width || at(p) + 3 > shot.length)) return [];
  return points.map((p) => shot.subarray(at(p), at(p) + 3).toString('hex').toUpperCase());
}

/**
 * Reads the window until the sign-in form shows: ms after `start` of the first read that showed
 * the splash (null when none caught it) and of the one that showed the form; null when the form
 * did not show within `limitMs`.
 */
export function watchWindow(
  id: string,
  marks: Marks,
  start: number,
  limitMs: number,
): { paint: number | null; form: number } | null {
  const points = [...marks.splash, ...marks.form];
  const { width } = windowSize(id);
  let paint: number | null = null;
  while (performance.now() - start < limitMs) {
    const seen = windowPixels(id, width, points);
    const now = performance.now() - start;
    const splash = seen.slice(0, marks.splash.length);
    const form = seen.slice(marks.splash.length);
    if (paint === null && splash.some((c) => marks.splashColours.some((colour) => near(c, colour)))) paint = now;
    if (form.length === marks.formColours.length && form.every((c, i) => near(c, marks.formColours[i]!))) {
      return { paint, form: now };
    }
  }
  return null;
}

// Where a channel's messages show in a window of one size: a point on each of the last message
// groups' avatars (a flat colour of its own, above the initials) and the colour drawn there.
export interface ChannelMarks {
  route: string;
  points: Point[];
  colours: string[];
}

// How far (px) up or down the window may draw an avatar from where Chromium drew it: the list is
// held to its foot, and another engine's line heights may move the groups above the last a little.
const SLACK = 8;

/**
 * Signs `account` in over REST into a fresh context and opens the first server the frame lists,
 * which opens its first channel; notes the channel's route and where and in which colours the last
 * two message groups' avatars show at the window's size. `shell` as for `calibrate`.
 */
export async function calibrateChannel(
  browser: Browser,
  appUrl: string,
  platformUrl: string,
  account: { email: string; password: string },
  width: number,
  height: number,
  { shell }: { shell: boolean },
): Promise<ChannelMarks> {
  const { context, page } = await pageAt(browser, width, height, shell);
  try {
    const response = await fetch(`${platformUrl}/api/auth/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(account),
    });
    const session = (await response.json()) as { refreshToken: string; sessionId: string };
    // An empty page of the app's origin, to leave the session where a previous visit would.
    await page.route(`${appUrl}/__seed`, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>seed</title>' }));
    await page.goto(`${appUrl}/__seed`);
    await page.evaluate((s) => {
      localStorage.setItem('vornel_refresh_token', s.refreshToken);
      localStorage.setItem('vornel_session_id', s.sessionId);
    }, session);
    await page.goto(`${appUrl}/dashboard`);
    const serverId = await (await page.waitForSelector('[data-server-id]')).getAttribute('data-server-id');
    await page.goto(`${appUrl}/servers/${serverId}`);
    await page.waitForFunction(channelDrawn);
    await page.evaluate(() => document.fonts.ready);
    const found = await page.evaluate(() => {
      const list = document.querySelector('.message-list')!.getBoundingClientRect();
      const avatars = [...document.querySelectorAll('.message-list .message-group-avatar .vn-avatar')]
        .map((element) => element.getBoundingClientRect())
        .filter((r) => r.top >= list.top && r.bottom <= list.bottom)
        .slice(-2);
      return {
        route: location.pathname,
        // The avatar's own ground, above its initials; and the row beside it, to tell them apart.
        points: avatars.map((r) => ({ x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height * 0.15) })),
        beside: avatars.map((r) => ({ x: Math.round(r.left - 4), y: Math.round(r.top + r.height * 0.15) })),
      };
    });
    const shot = await page.screenshot({ animations: 'disabled', caret: 'hide' });
    const colours = pixels(shot, found.points);
    const rows = pixels(shot, found.beside);
    if (found.points.length === 0 || colours.length !== found.points.length || colours.some((c, i) => near(c, rows[i] ?? ''))) {
      throw new Error(`the channel's avatars do not stand out from its rows: ${colours.join(' ')} on ${rows.join(' ')}`);
    }
    return { route: found.route, points: found.points, colours };
  } finally {
    await context.close();
  }
}

// The channel's messages are in the list and it is ready (see formUsable for the plain text).
const channelDrawn = `(() => /^\\/servers\\/[^/]+\\/channels\\/[^/]+$/.test(location.pathname) &&
  !!document.querySelector('.message-list[data-ready="true"] [data-message-id]'))()`;

/**
 * Reads the window until each avatar of `marks` shows in its colour, within SLACK of where
 * Chromium drew it: ms after `start`, or null when that did not happen within `limitMs`.
 */
export function watchChannel(id: string, marks: ChannelMarks, start: number, limitMs: number): number | null {
  const { width } = windowSize(id);
  const offsets = Array.from({ length: SLACK + 1 }, (_, i) => 2 * i - SLACK);
  const points = marks.points.flatMap((p) => offsets.map((dy) => ({ x: p.x, y: p.y + dy })));
  while (performance.now() - start < limitMs) {
    const seen = windowPixels(id, width, points);
    const now = performance.now() - start;
    const shown = marks.colours.every((colour, i) =>
      seen.slice(i * offsets.length, (i + 1) * offsets.length).some((c) => near(c, colour)),
    );
    if (seen.length === points.length && shown) return now;
  }
  return null;
}

/** A copy of the web build's index.html without its scripts, with the logo it shows. */
export function splashOnlyDir(dist: string): string {
  const dir = mkdtempSync(join(tmpdir(), 'vornel-bare-'));
  mkdirSync(join(dir, 'images'));
  writeFileSync(join(dir, 'images/logo.png'), readFileSync(join(dist, 'images/logo.png')));
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  writeFileSync(
    join(dir, 'index.html'),
    html.replace(/<script[^>]*src="[^"]*"[^>]*><\/script>/g, '').replace(/<link rel="modulepreload"[^>]*>/g, ''),
  );
  return dir;
}
