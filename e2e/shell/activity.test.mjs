// Game activity from the real shell: a process named like a game of the built-in table makes the
// signed-in user's activity appear for a friend in Debian's Chromium, and ending it withdraws it.
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { spawn } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { chromiumWindow, launch, profileWith, removeHome, seeANetwork, signedInAccount, startPlatform, startWindowManager, stop, until } from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const shellBinary = join(build, "src", "vornel");
const windowHostBinary = join(build, "tests", "vornel_window_host");
// A row of the built-in table: the process name "terraria" matches its "terraria.exe".
const GAME = { name: "Terraria", appId: "503074597539637376", iconHash: "809267c5dad886adf5cf3cd8bfe7615d" };
// The shell's client polls every 30 s: a change shows within one poll and its request.
const ONE_POLL_MS = 45_000;

let windowManager;
before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

// A harmless program that the process list names "terraria": a copy of sleep under that name.
function startGame() {
  const folder = mkdtempSync(join(tmpdir(), "vornel-game-"));
  const program = join(folder, "terraria");
  copyFileSync("/bin/sleep", program);
  const child = spawn(program, ["600"], { stdio: "ignore" });
  const ended = new Promise((resolve) => child.on("exit", resolve));
  return {
    end: async () => {
      child.kill("SIGTERM");
      await ended;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

async function post(platform, path, body, token) {
  const response = await fetch(`${platform.url}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
}

const activityRequests = async (platform) => {
  const { requests } = await (await fetch(`${platform.url}/__control/requests`)).json();
  return requests.filter((r) => r.path === "/api/users/activity").map((r) => [r.method, r.userId, r.body]);
};

test("a running game in the real shell shows as the user's activity for a friend in Chromium, and goes when it ends", async () => {
  const closeNetwork = seeANetwork();
  // The built client calls the platform at its built-in address.
  const platform = await startPlatform(8787, { web: join(build, "..", "..", "web", "dist") });
  let home;
  let shell;
  let game;
  let friend;
  try {
    const player = await signedInAccount(platform, "shellplayer");
    const watcher = await signedInAccount(platform, "chromewatcher");
    await post(platform, "/friends/add", { friendId: watcher.id }, player.accessToken);
    await post(platform, "/friends/requests/accept", { senderId: player.id }, watcher.accessToken);

    friend = await chromiumWindow(platform.webUrl, watcher);
    await friend.page.goto(`${platform.webUrl}/dm/${player.id}`);
    const panel = friend.page.locator(".dm-panel");
    await panel.getByText("shellplayer").first().waitFor({ timeout: 30_000 });

    game = startGame();
    home = await profileWith(windowHostBinary, { vornel_refresh_token: player.refreshToken, vornel_session_id: player.sessionId });
    shell = launch(shellBinary, home);

    const activity = panel.locator(".dm-panel-activity");
    await until("the game on the friend's panel", async () => /Playing Terraria/.test((await activity.textContent().catch(() => "")) ?? ""), ONE_POLL_MS);
    assert.deepEqual(await activityRequests(platform), [["POST", player.id, { name: GAME.name, type: "playing", appId: GAME.appId, iconHash: GAME.iconHash }]]);
    assert.equal(await activity.locator("img").getAttribute("src"), `http://127.0.0.1:8787/api/game-icon/${GAME.appId}/${GAME.iconHash}`);

    await game.end();
    game = null;
    await until("the activity gone from the friend's panel", async () => (await activity.count()) === 0, ONE_POLL_MS);
    assert.deepEqual((await activityRequests(platform)).map(([method]) => method), ["POST", "DELETE"]);
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    await friend?.browser.close();
    await game?.end();
    if (shell) await stop(shell);
    if (home) removeHome(home);
    platform.kill("SIGTERM");
    await platform.ended;
    closeNetwork();
  }
});
