// Two members in one channel of the real web client (web/dist) in Chromium, one typing messages
// into the composer, against the local platform server while it drops 10 % of the send answers,
// both windows go offline for a spell, and the server restarts once on its database file. It
// counts the messages stored once, shown once in both windows, lost and doubled, and the
// send-to-shown latency in the other window, against the same latency for messages posted
// straight to the REST route (the baseline: the same delivery without the client's send path).
//
//   testserver/node_modules/.bin/tsx bench/channel_soak.mts            (1,000 messages, 30 s offline)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/channel_soak.mts  (60 messages, 3 s offline)
//
// Builds nothing: run `npm run build` in web/ first. Run it in a private network namespace where
// others use loopback (see bench/README.md).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { pointGatewayAt, seedStorage } from '../e2e/lib/app';
import seeANetwork from '../e2e/lib/network';
import { openDataFolder } from '../testserver/src/db/dataFolder';
import { startPlatformServer, type PlatformServer } from '../testserver/src/server';
import { startStaticServer } from '../testserver/src/staticServer';
import { createTokenSigner } from '../testserver/src/tokens';
import { chromium, type BrowserContext, type Page } from '../e2e/node_modules/playwright-core/index.mjs';
import { top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const MESSAGES = smoke ? 60 : 1000;
const BASELINE_MESSAGES = smoke ? 10 : 100;
const OFFLINE_MS = smoke ? 3_000 : 30_000;
const DROP_EVERY = 10;
const OFFLINE_AT = Math.floor(MESSAGES * 0.3);
const RESTART_AT = Math.floor(MESSAGES * 0.6);
const SETTLE_MS = 60_000;

// In a loopback-only namespace Chromium counts itself offline; a veth pair gives it a network.
const closeNetwork = seeANetwork();
const folder = mkdtempSync(join(tmpdir(), 'vornel-bench-soak-'));
const opened = openDataFolder(join(folder, 'vornel-platform'));
if (!opened.ok) throw new Error(opened.message);
const { database, tokenKey } = opened.folder;
const web = await startStaticServer(resolve(top, 'web/dist'));
const start = (port = 0) => startPlatformServer({ port, database, tokens: createTokenSigner(tokenKey), webClientUrl: web.url });
let platform: PlatformServer = await start();

async function control(path: string, method: string, body?: unknown) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return response.json() as Promise<Record<string, unknown>>;
}

async function rest(token: string, path: string, body: unknown) {
  const response = await fetch(`${platform.url}${path}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return response.json() as Promise<Record<string, unknown>>;
}

async function account(name: string) {
  const credentials = { username: name, email: `${name}@example.test`, password: 'correct horse battery' };
  const made = (await control('auth/users', 'POST', credentials)) as { user: { id: string } };
  const response = await fetch(`${platform.url}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: credentials.email, password: credentials.password }),
  });
  const session = (await response.json()) as { accessToken: string; refreshToken: string; sessionId: string };
  return { id: made.user.id, ...session };
}

type Seen = { token: string; id: string; at: number; rows: number };

/** A window of the client on the channel; every row that comes into view is reported with its id. */
async function openWindow(context: BrowserContext, who: Awaited<ReturnType<typeof account>>, path: string, seen: Seen[], movedClock = false) {
  await pointGatewayAt(context, () => platform);
  const page = await context.newPage();
  if (movedClock) await page.clock.install();
  await page.exposeBinding('reportRow', (_source, token: string, id: string, rows: number) => {
    seen.push({ token, id, at: Date.now(), rows });
  });
  // As text: the runner's compiler would name the functions with a helper the page does not have.
  await page.addInitScript(`(() => {
    const reported = new Set();
    const look = () => {
      for (const row of document.querySelectorAll('[data-message-id]')) {
        const token = /soak-\\d{5}/.exec(row.textContent || '')?.[0];
        const id = row.dataset.messageId || '';
        if (!token || reported.has(token + ':' + id)) continue;
        reported.add(token + ':' + id);
        const rows = [...document.querySelectorAll('[data-message-id]')].filter((other) => (other.textContent || '').includes(token)).length;
        void window.reportRow(token, id, rows);
      }
    };
    new MutationObserver(look).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-message-id'] });
  })();`);
  await seedStorage(page, web.url, { vornel_refresh_token: who.refreshToken, vornel_session_id: who.sessionId });
  await page.goto(`${web.url}${path}`);
  await page.getByRole('combobox').waitFor({ timeout: 30_000 });
  return page;
}

const isReal = (id: string) => /^[0-9a-f]{24}$/.test(id);
const percentile = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;

function latencies(tokens: readonly string[], sentAt: Map<string, number>, seen: readonly Seen[]): number[] {
  const first = new Map<string, number>();
  for (const entry of seen) if (isReal(entry.id) && !first.has(entry.token)) first.set(entry.token, entry.at);
  return tokens.flatMap((token) => {
    const shown = first.get(token);
    const sent = sentAt.get(token);
    return shown !== undefined && sent !== undefined ? [shown - sent] : [];
  }).sort((a, b) => a - b);
}

/** Per window: tokens shown with exactly one real id; tokens seen twice at once or under two ids. */
function shownCounts(tokens: readonly string[], seen: readonly Seen[]) {
  const ids = new Map<string, Set<string>>();
  const twice = new Set<string>();
  for (const entry of seen) {
    if (entry.rows > 1) twice.add(entry.token);
    if (!isReal(entry.id)) continue;
    const set = ids.get(entry.token) ?? new Set<string>();
    set.add(entry.id);
    ids.set(entry.token, set);
  }
  for (const [token, set] of ids) if (set.size > 1) twice.add(token);
  const once = tokens.filter((token) => ids.get(token)?.size === 1 && !twice.has(token)).length;
  return { once, doubled: twice.size };
}

const token = (n: number) => `soak-${String(n).padStart(5, '0')}`;
const browser = await chromium.launch(chromiumLaunchOptions());
try {
  const writer = await account('soakwriter');
  const reader = await account('soakreader');
  const made = (await rest(writer.accessToken, '/create_server', { name: 'Soak' })) as {
    server_id: string;
    invite_code: string;
    server_ready: { server: { defaultChannelId: string } };
  };
  await rest(reader.accessToken, '/join_server_by_invite', { invite_code: made.invite_code, join_type: 'invite_code' });
  const channelId = made.server_ready.server.defaultChannelId;
  const path = `/servers/${made.server_id}/channels/${channelId}`;

  const writerSeen: Seen[] = [];
  const readerSeen: Seen[] = [];
  const writerContext = await browser.newContext({ baseURL: web.url, viewport: { width: 1280, height: 800 } });
  const readerContext = await browser.newContext({ baseURL: web.url, viewport: { width: 1280, height: 800 } });
  // The composer takes one send a second; the writer's clock is moved on a second before each.
  const writerPage: Page = await openWindow(writerContext, writer, path, writerSeen, true);
  const readerPage = await openWindow(readerContext, reader, path, readerSeen);

  // The baseline: messages posted straight to the route, as seen arriving in the reader's window.
  const baselineTokens: string[] = [];
  const sentAt = new Map<string, number>();
  for (let n = 0; n < BASELINE_MESSAGES; n++) {
    const name = token(90_000 + n);
    baselineTokens.push(name);
    sentAt.set(name, Date.now());
    await rest(writer.accessToken, '/send_message', { channelId, content: `${name} straight` });
    await new Promise((resolve) => setTimeout(resolve, 20));
  }

  const field = writerPage.getByRole('combobox');
  const tokens: string[] = [];
  const typedOffline = new Set<string>();
  let offlineUntil = 0;
  let restarted = false;
  for (let n = 0; n < MESSAGES; n++) {
    if (n === OFFLINE_AT) {
      await writerContext.setOffline(true);
      await readerContext.setOffline(true);
      offlineUntil = Date.now() + OFFLINE_MS;
    }
    if (offlineUntil && Date.now() >= offlineUntil) {
      await writerContext.setOffline(false);
      await readerContext.setOffline(false);
      offlineUntil = 0;
    }
    if (n === RESTART_AT && !restarted) {
      const { port } = platform;
      await platform.close();
      platform = await start(port);
      restarted = true;
    }
    if (n % DROP_EVERY === DROP_EVERY - 1) {
      await control('messages/send-faults', 'POST', { mode: 'drop', count: 1, userId: writer.id });
    }
    const name = token(n);
    tokens.push(name);
    if (offlineUntil) typedOffline.add(name);
    await writerPage.clock.fastForward(1_000);
    await field.fill(`${name} through the composer`);
    sentAt.set(name, Date.now());
    await field.press('Enter');
  }
  // The spell lasts its whole length, however fast the typing was.
  if (offlineUntil) {
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, offlineUntil - Date.now())));
    await writerContext.setOffline(false);
    await readerContext.setOffline(false);
  }

  const storedCounts = async () => {
    const { messages } = (await control(`messages?channelId=${encodeURIComponent(channelId)}`, 'GET')) as { messages: { content: string }[] };
    const counts = new Map<string, number>();
    for (const message of messages) {
      const name = /soak-\d{5}/.exec(message.content)?.[0];
      if (name) counts.set(name, (counts.get(name) ?? 0) + 1);
    }
    return counts;
  };
  const settled = Date.now() + SETTLE_MS;
  let counts = await storedCounts();
  const everyoneSeen = () => {
    const shownIn = (seen: Seen[]) => new Set(seen.filter((entry) => isReal(entry.id)).map((entry) => entry.token));
    const writerShown = shownIn(writerSeen);
    const readerShown = shownIn(readerSeen);
    return tokens.every((name) => writerShown.has(name) && readerShown.has(name));
  };
  while (Date.now() < settled && !(tokens.every((name) => counts.has(name)) && everyoneSeen())) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    counts = await storedCounts();
  }
  const storedOnce = tokens.filter((name) => counts.get(name) === 1).length;
  const storedTwice = tokens.filter((name) => (counts.get(name) ?? 0) > 1).length;
  const lost = tokens.filter((name) => !counts.has(name)).length;
  const inWriter = shownCounts(tokens, writerSeen);
  const inReader = shownCounts(tokens, readerSeen);
  const failedRows = await writerPage.getByRole('button', { name: 'Retry' }).count();
  const client = latencies(tokens, sentAt, readerSeen);
  const connected = latencies(tokens.filter((name) => !typedOffline.has(name)), sentAt, readerSeen);
  const direct = latencies(baselineTokens, sentAt, readerSeen);

  const ms = (value: number) => `${Math.round(value)} ms`;
  console.log(`channel soak: ${MESSAGES} messages through the composer, every ${DROP_EVERY}th send answer dropped, ${OFFLINE_MS / 1000} s offline from message ${OFFLINE_AT}, one server restart at message ${RESTART_AT}`);
  console.log(`  stored once ${storedOnce}, stored more than once ${storedTwice}, lost ${lost}`);
  console.log(`  shown once: writer ${inWriter.once}, reader ${inReader.once}; doubled: writer ${inWriter.doubled}, reader ${inReader.doubled}; rows left failed ${failedRows}`);
  console.log(`  send-to-shown in the reader's window (${client.length} messages): p50 ${ms(percentile(client, 50))}, p90 ${ms(percentile(client, 90))}, p99 ${ms(percentile(client, 99))}, max ${ms(client.at(-1) ?? NaN)}`);
  console.log(`  of them typed while online (${connected.length}): p50 ${ms(percentile(connected, 50))}, p90 ${ms(percentile(connected, 90))}, p99 ${ms(percentile(connected, 99))}`);
  console.log(`  baseline, posted straight to the route (${direct.length} messages): p50 ${ms(percentile(direct, 50))}, p90 ${ms(percentile(direct, 90))}, p99 ${ms(percentile(direct, 99))}`);
  console.log(`  ratio p50 typed online / baseline: ${(percentile(connected, 50) / percentile(direct, 50)).toFixed(2)}`);
  if (lost > 0 || storedTwice > 0 || inWriter.doubled > 0 || inReader.doubled > 0) process.exitCode = 1;
} finally {
  await browser.close();
  await platform.close();
  await web.close();
  rmSync(folder, { recursive: true, force: true });
  closeNetwork?.();
}
