// The message list over a long channel: opening a channel whose window holds 200 messages (time
// to the first drawn row and to settled, from the moment the list is shown), and the longest
// frame of one pass up through 2,000 messages with paging and back down, in Chromium and in the
// real shell (WebKitGTK). Baseline: the frame budget at 60 Hz (16.7 ms), and for opening the time
// to the first row against the time to settled.
//
//   testserver/node_modules/.bin/tsx bench/message_list.mts                (full run, Chromium)
//   BENCH_SMOKE=1 testserver/node_modules/.bin/tsx bench/message_list.mts  (one round, 500 messages)
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- testserver/node_modules/.bin/tsx bench/message_list.mts
//     (also the shell, through build/shell/tests/vornel_gateway_host, when a display is there)
//
// Builds the web client's test pages first; the shell's test host embeds them when it is built.
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromiumLaunchOptions } from '../e2e/lib/chromium';
import { startPlatformServer, type PlatformServer } from '../testserver/src/server';
import { startStaticServer } from '../testserver/src/staticServer';
import type { ListProbe, ListReport, OpenTiming, ScrollPass } from '../web/src/probes/list/types';
import { chromium } from '../e2e/node_modules/playwright-core/index.mjs';
import { buildTestPages, median, top } from './lib.mts';

const smoke = process.env.BENCH_SMOKE === '1';
const MESSAGES = smoke ? 500 : 2000;
const ROUNDS = smoke ? 1 : 3;
const FILL = 200;
const STEP_PX = 400;
const FRAME_BUDGET_MS = 1000 / 60;

async function control(platform: PlatformServer, path: string, body: unknown) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${await response.text()}`);
  return (await response.json()) as Record<string, unknown>;
}

async function rest(platform: PlatformServer, token: string, method: string, path: string, body?: unknown) {
  const response = await fetch(`${platform.url}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status}`);
  return (await response.json()) as Record<string, unknown>;
}

/** A channel of MESSAGES messages by two people; answers where it is and who reads it. */
async function seeded(platform: PlatformServer, round: number) {
  const password = 'correct horse battery';
  const person = async (username: string) => {
    const { user } = (await control(platform, 'auth/users', { username, email: `${username}@example.test`, password, name: username })) as {
      user: { id: string };
    };
    const { accessToken } = (await control(platform, 'tokens', { userId: user.id, expiresInSeconds: 3600 })) as { accessToken: string };
    return { id: user.id, email: `${username}@example.test`, password, token: accessToken };
  };
  const owner = await person(`benchana${round}`);
  const member = await person(`benchbo${round}`);
  const created = (await rest(platform, owner.token, 'POST', '/create_server', { name: 'Bench' })) as { server_id: string; invite_code: string };
  await rest(platform, member.token, 'POST', '/join_server_by_invite', { invite_code: created.invite_code, join_type: 'invite_code' });
  const { channels } = (await rest(platform, owner.token, 'GET', `/servers/${created.server_id}/channels`)) as {
    channels: { id: string; type: string }[];
  };
  const channelId = channels.find((channel) => channel.type === 'text')!.id;
  await control(platform, 'messages/seed', { channelId, count: MESSAGES, authorIds: [owner.id, member.id] });
  return { owner, serverId: created.server_id, channelId };
}

type Round = { open: OpenTiming; pass: ScrollPass };

// The web view's helper processes outlive the shell by a moment and may still write its data
// folder; what is left then goes at the end of the run.
const leftovers: string[] = [];
function removeHome(home: string, last = false) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    if (last) console.log(`could not remove ${home}: ${String(error)}`);
    else leftovers.push(home);
  }
}

function summary(name: string, rounds: Round[]) {
  const firstRow = median(rounds.map((r) => r.open.firstRowMs));
  const settled = median(rounds.map((r) => r.open.settledMs));
  const longest = median(rounds.map((r) => r.pass.longestFrameMs));
  const drift = Math.max(...rounds.map((r) => r.pass.maxDriftPx));
  const complete = rounds.every((r) => r.pass.reachedStart && r.pass.reachedPresent);
  console.log(`${name}, median of ${rounds.length} round(s):`);
  console.log(`  open with ${rounds[0]!.open.rows} rows drawn : first row ${firstRow.toFixed(1)} ms, settled ${settled.toFixed(1)} ms (ratio settled / first row ${(settled / firstRow).toFixed(2)})`);
  console.log(`  pass through ${MESSAGES} messages and back : longest frame ${longest.toFixed(1)} ms over ${median(rounds.map((r) => r.pass.frames))} frames, ${(median(rounds.map((r) => r.pass.ms)) / 1000).toFixed(1)} s (ratio to the 60 Hz budget ${(longest / FRAME_BUDGET_MS).toFixed(2)})`);
  console.log(`  largest move of the row being read : ${drift.toFixed(2)} px; whole history reached both ways: ${complete}`);
}

async function chromiumRounds(platform: PlatformServer, probes: string): Promise<Round[]> {
  const browser = await chromium.launch(chromiumLaunchOptions());
  const rounds: Round[] = [];
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      const place = await seeded(platform, round);
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      const query = new URLSearchParams({ api: platform.url, rt: platform.url });
      await page.goto(`${probes}/list/?${query}`);
      await page.waitForFunction(() => 'listProbe' in window);
      const probe = (name: string, ...args: unknown[]) =>
        page.evaluate(
          ([method, rest]) => {
            const target = (window as unknown as { listProbe: ListProbe }).listProbe as unknown as Record<string, (...a: unknown[]) => unknown>;
            return target[method as string]!(...(rest as unknown[]));
          },
          [name, args] as const,
        );
      await page.evaluate(() => (window as unknown as { listProbe: ListProbe }).listProbe.ready);
      await probe('login', place.owner.email, place.owner.password);
      await page.waitForFunction(() => (window as unknown as { listProbe: ListProbe }).listProbe.connected());
      const open = (await probe('open', place.channelId, place.serverId, FILL)) as OpenTiming;
      const pass = (await probe('scrollPass', STEP_PX)) as ScrollPass;
      rounds.push({ open, pass });
      await page.close();
    }
  } finally {
    await browser.close();
  }
  return rounds;
}

async function shellRound(platform: PlatformServer, binary: string, round: number): Promise<Round | null> {
  const place = await seeded(platform, 100 + round);
  const home = mkdtempSync(join(tmpdir(), 'vornel-bench-list-'));
  for (const folder of ['config', 'data', 'runtime']) mkdirSync(join(home, folder));
  chmodSync(join(home, 'runtime'), 0o700);
  const query = new URLSearchParams({
    api: platform.url,
    rt: platform.url,
    email: place.owner.email,
    password: place.owner.password,
    channel: place.channelId,
    server: place.serverId,
    fill: String(FILL),
    step: String(STEP_PX),
    report: '1',
  });
  const child = spawn(binary, [], {
    env: {
      ...process.env,
      VORNEL_GATEWAY_PROBE_PAGE: 'list/index.html',
      VORNEL_GATEWAY_PROBE_QUERY: query.toString(),
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_DATA_HOME: join(home, 'data'),
      XDG_RUNTIME_DIR: join(home, 'runtime'),
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const ended = new Promise((resolveEnd) => child.on('exit', resolveEnd));
  const deadline = Date.now() + 300_000;
  let report: ListReport | null = null;
  while (!report && Date.now() < deadline) {
    await new Promise((resolveWait) => setTimeout(resolveWait, 200));
    const line = output.split('\n').findLast((entry) => entry.includes('LIST-PROBE '));
    if (line) report = JSON.parse(line.slice(line.indexOf('LIST-PROBE ') + 'LIST-PROBE '.length)) as ListReport;
  }
  child.kill('SIGTERM');
  await ended;
  removeHome(home);
  return report ? { open: report.open, pass: report.pass } : null;
}

buildTestPages();
const platform = await startPlatformServer();
const site = await startStaticServer(resolve(top, 'web/dist-probe'));
try {
  summary('Chromium', await chromiumRounds(platform, site.url));
  const host = join(top, 'build/shell/tests/vornel_gateway_host');
  if (process.env.DISPLAY && existsSync(host)) {
    const windowManager = spawn('openbox', [], { stdio: 'ignore' });
    try {
      const rounds: Round[] = [];
      for (let round = 0; round < ROUNDS; round += 1) {
        const result = await shellRound(platform, host, round);
        if (result) rounds.push(result);
      }
      if (rounds.length > 0) summary('shell (WebKitGTK)', rounds);
      else console.log('shell: no run printed its report');
    } finally {
      windowManager.kill('SIGTERM');
    }
  } else console.log('shell: skipped (no DISPLAY or no build/shell/tests/vornel_gateway_host)');
} finally {
  await site.close();
  await platform.close();
  for (const home of leftovers) removeHome(home, true);
}
