// The test pages (web/src/probes, built into web/dist-probe) as tests drive them: their window
// objects, typed by each page's own types module, and the signed-in start the store suites share.
import { expect, type Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import type { ApiProbe } from '../../web/src/probes/api/types';
import type { AuthProbe } from '../../web/src/probes/auth/types';
import type { CallsProbe } from '../../web/src/probes/calls/types';
import type { ChannelListProbe } from '../../web/src/probes/channellist/types';
import type { ChannelsProbe } from '../../web/src/probes/channels/types';
import type { ComposerProbe } from '../../web/src/probes/composer/types';
import type { DialogProbe } from '../../web/src/probes/dialog/types';
import type { GatewayProbe } from '../../web/src/probes/gateway/types';
import type { ListProbe } from '../../web/src/probes/list/types';
import type { MarkdownProbe } from '../../web/src/probes/markdown/types';
import type { MessagesProbe } from '../../web/src/probes/messages/types';
import type { ServersProbe } from '../../web/src/probes/servers/types';
import type { TimelineProbe } from '../../web/src/probes/timeline/types';
import type { StaticServer } from '../../testserver/src/staticServer';

/** Each page's window object by its name. */
export interface Probes {
  apiProbe: ApiProbe;
  authProbe: AuthProbe;
  gatewayProbe: GatewayProbe;
  serversProbe: ServersProbe;
  channelsProbe: ChannelsProbe;
  channelListProbe: ChannelListProbe;
  messagesProbe: MessagesProbe;
  dialogProbe: DialogProbe;
  callsProbe: CallsProbe;
  timelineProbe: TimelineProbe;
  markdownProbe: MarkdownProbe;
  composerProbe: ComposerProbe;
  listProbe: ListProbe;
}
export type ProbeName = keyof Probes;

/** Where each page is served; the gateway page is the root page, which the shell's test host opens. */
const PAGE_PATHS: Record<ProbeName, string> = {
  gatewayProbe: '/',
  apiProbe: '/api/',
  authProbe: '/auth/',
  serversProbe: '/servers/',
  channelsProbe: '/channels/',
  channelListProbe: '/channellist/',
  messagesProbe: '/messages/',
  dialogProbe: '/dialog/',
  callsProbe: '/calls/',
  timelineProbe: '/timeline/',
  markdownProbe: '/markdown/',
  composerProbe: '/composer/',
  listProbe: '/list/',
};

type MethodName<P> = {
  [K in keyof P]: P[K] extends (...args: never[]) => unknown ? K : never;
}[keyof P];
type Args<F> = F extends (...args: infer A) => unknown ? A : never;
type Answer<F> = F extends (...args: never[]) => infer R ? Awaited<R> : never;

type Objects = Record<string, Record<string, (...args: unknown[]) => unknown>>;

/** Calls one of the methods of the page's `window[name]` and answers its (awaited) result. */
export function probeCalls<N extends ProbeName>(name: N) {
  return <K extends MethodName<Probes[N]>>(page: Page, method: K, ...args: Args<Probes[N][K]>) =>
    page.evaluate(
      ([target, called, values]) => (window as unknown as Objects)[target]![called]!(...values),
      [name, method as string, args as unknown[]] as const,
    ) as Promise<Answer<Probes[N][K]>>;
}

/**
 * Opens the page `name` of the probe build with `query` and waits for its window object, and for
 * the start-up its `ready` settles with where it has one.
 */
export async function openProbe(
  page: Page,
  probes: StaticServer,
  name: ProbeName,
  query: Record<string, string> = {},
) {
  await page.goto(`${probes.url}${PAGE_PATHS[name]}?${new URLSearchParams(query)}`);
  await waitForProbe(page, name);
}

/** Waits for the page's `window[name]` and the start-up its `ready` (if any) settles with. */
export async function waitForProbe(page: Page, name: ProbeName) {
  await page.waitForFunction((object) => object in window, name);
  await page.evaluate(
    (object) => (window as unknown as Record<string, { ready?: Promise<void> }>)[object]!.ready,
    name,
  );
}

/** The platform server's REST and realtime addresses as a probe page's query. */
export const pointedAt = (platform: PlatformServer) => ({ api: platform.url, rt: platform.url });

/** A test page whose window object has `ready` and `login(email, password)`. */
export interface SigningInPage {
  name: 'authProbe' | 'serversProbe' | 'channelsProbe' | 'channelListProbe' | 'messagesProbe' | 'callsProbe' | 'timelineProbe' | 'composerProbe' | 'listProbe';
  /** Holds once the session has come as far as the suite needs. */
  signedIn(page: Page): Promise<boolean>;
}

/** Opens the page at the platform server's REST and realtime addresses and signs `account` in. */
export async function openSignedIn(
  page: Page,
  probes: StaticServer,
  platform: PlatformServer,
  account: { email: string; password: string },
  { name, signedIn }: SigningInPage,
) {
  await openProbe(page, probes, name, pointedAt(platform));
  await probeCalls(name)(page, 'login', account.email, account.password);
  await expect.poll(() => signedIn(page)).toBe(true);
}
