// The test pages (web/src/**/testing/*Probe) as tests drive them: calls of their window objects and
// the signed-in start the store suites share.
import { expect, type Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';

type MethodName<P> = {
  [K in keyof P]: P[K] extends (...args: never[]) => unknown ? K : never;
}[keyof P];
type Args<F> = F extends (...args: infer A) => unknown ? A : never;
type Answer<F> = F extends (...args: never[]) => infer R ? Awaited<R> : never;

type Objects = Record<string, Record<string, (...args: unknown[]) => unknown>>;

/** Calls one of the methods of `window[object]` in the page and answers its (awaited) result. */
export function probeCalls<P>(object: string) {
  return <K extends MethodName<P>>(page: Page, name: K, ...args: Args<P[K]>) =>
    page.evaluate(
      ([target, method, values]) => (window as unknown as Objects)[target]![method]!(...values),
      [object, name as string, args as unknown[]] as const,
    ) as Promise<Answer<P[K]>>;
}

/** Waits for the page's `window[object]` and the start-up its `ready` settles with. */
export async function waitForProbe(page: Page, object: string) {
  await page.waitForFunction((name) => name in window, object);
  await page.evaluate(
    (name) => (window as unknown as Record<string, { ready: Promise<void> }>)[name]!.ready,
    object,
  );
}

interface SignsIn {
  login(email: string, password: string): Promise<unknown>;
}

/** A test page whose window object has `ready` and `login(email, password)`. */
export interface SigningInPage {
  object: string;
  /** Holds once the session has come as far as the suite needs. */
  signedIn(page: Page): Promise<boolean>;
}

/** Opens the page at the platform server's REST and realtime addresses and signs `account` in. */
export async function openSignedIn(
  page: Page,
  probeUrl: string,
  platform: PlatformServer,
  account: { email: string; password: string },
  { object, signedIn }: SigningInPage,
) {
  const query = `api=${encodeURIComponent(platform.url)}&rt=${encodeURIComponent(platform.url)}`;
  await page.goto(`${probeUrl}/?${query}`);
  await waitForProbe(page, object);
  await probeCalls<SignsIn>(object)(page, 'login', account.email, account.password);
  await expect.poll(() => signedIn(page)).toBe(true);
}
