// What the benchmarks that watch a real window share: where the splash and the sign-in form show,
// found by drawing them in Chromium, and a window's pixels read back from X.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser } from '../e2e/node_modules/playwright-core/index.mjs';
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
  const context = await browser.newContext({ viewport: { width, height } });
  try {
    const page = await context.newPage();
    // As text, with the naming helper the runner's transform wraps inner functions in (see formUsable).
    if (shell) await page.addInitScript({ content: `var __name = (f) => f; (${installFakeBridge.toString()})({});` });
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
 * Screenshots the window until the sign-in form shows: ms after `start` of the first screenshot
 * that showed the splash (null when none caught it) and of the one that showed the form; null
 * when the form did not show within `limitMs`.
 */
export function watchWindow(
  id: string,
  marks: Marks,
  start: number,
  limitMs: number,
): { paint: number | null; form: number } | null {
  const points = [...marks.splash, ...marks.form];
  let paint: number | null = null;
  while (performance.now() - start < limitMs) {
    let shot: Buffer;
    try {
      shot = execFileSync('import', ['-window', id, 'png:-'], { stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      continue;
    }
    const now = performance.now() - start;
    const seen = pixels(shot, points);
    const splash = seen.slice(0, marks.splash.length);
    const form = seen.slice(marks.splash.length);
    if (paint === null && splash.some((c) => marks.splashColours.some((colour) => near(c, colour)))) paint = now;
    if (form.length === marks.formColours.length && form.every((c, i) => near(c, marks.formColours[i]!))) {
      return { paint, form: now };
    }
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
