// The real shell's update check at start against the local platform server's /update, the
// address the shell is built with.
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { launch, removeHome, scratchHome, startPlatform, startWindowManager, stop, until, windowsByTitle, x } from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const shellBinary = join(build, "src", "vornel");
const ENDPOINT = "http://127.0.0.1:8787/update";
let windowManager;

before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

async function publish(platform, manifest) {
  const response = await fetch(`${platform.url}/__control/update`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ manifest }),
  });
  assert.equal(response.status, 200);
}

async function updateRequests(platform) {
  const { requests } = await (await fetch(`${platform.url}/__control/requests`)).json();
  return requests.filter((r) => r.path === "/update").length;
}

// Launches the shell and waits for the line the check ends with.
async function checkOnce(line) {
  const home = scratchHome();
  const shell = launch(shellBinary, home);
  try {
    await until(`"${line}"`, () => shell.output.includes(line));
    const own = shell.output.split("\n").filter((l) => l.startsWith("[Updater]"));
    return { shell, home, own };
  } catch (error) {
    await stop(shell);
    removeHome(home);
    throw new Error(`${error.message}\n${shell.output}`);
  }
}

async function done({ shell, home }) {
  await stop(shell);
  removeHome(home);
}

test("the same version, no manifest and a malformed one each end the check with their line", async () => {
  const platform = await startPlatform(8787);
  try {
    const cases = [
      ["same", "[Updater] No update available. (App's current version: 1.7.0)"],
      ["none", "[Updater] No update available. (App's current version: 1.7.0)"],
      ["malformed", "[Updater] Update check failed: the release manifest is not valid JSON"],
    ];
    for (const [manifest, line] of cases) {
      await publish(platform, manifest);
      const before = await updateRequests(platform);
      const run = await checkOnce(line);
      try {
        assert.deepEqual(run.own.slice(0, 2), [
          "[Updater] Current app version from package_info: 1.7.0",
          "[Updater] Checking for updates (endpoints are configured in the application manifest)...",
        ]);
        assert.equal(run.own.length, 3, run.own.join("\n"));
        assert.equal(await updateRequests(platform), before + 1, "one check per launch");
        assert.equal(run.shell.exitCode, null);
      } finally {
        await done(run);
      }
    }
  } finally {
    platform.kill("SIGTERM");
    await platform.ended;
  }
});

test("an unreachable endpoint is one failure line and the shell runs on", async () => {
  const run = await checkOnce(`[Updater] Update check failed: could not reach ${ENDPOINT}: `);
  try {
    assert.match(run.own.at(-1), /\(App's current version: 1\.7\.0\)$/);
    await until("the main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    assert.equal(run.shell.exitCode, null);
  } finally {
    await done(run);
  }
});

test("a newer version opens the native dialog; closing it only writes its line", async () => {
  const platform = await startPlatform(8787);
  let run;
  try {
    await publish(platform, "newer");
    run = await checkOnce("[Updater] Update available for target: ");
    assert.ok(run.own.includes("[Updater] Update available! New version: 9.0.0, App's current version: 1.7.0"), run.own.join("\n"));
    assert.ok(run.own.includes("[Updater] Update date from manifest: 2026-12-01T10:00:00Z"));
    assert.ok(run.own.includes("[Updater] Update details (notes): Faster start."));
    const dialog = await until("the update dialog", () => windowsByTitle("Update Available: Version 9.0.0").find((w) => w.mapped));
    x("xdotool", ["windowactivate", "--sync", String(Number(dialog.id))]);
    x("xdotool", ["key", "Escape"]);
    await until("the cancel line", () => run.shell.output.includes("[Updater] Download dialog 'Cancel' button clicked or dialog closed."));
    await until("the dialog gone", () => !windowsByTitle("Update Available: Version 9.0.0").some((w) => w.mapped));
    assert.ok(!run.shell.output.includes("Opening URL"));
  } finally {
    if (run) await done(run);
    platform.kill("SIGTERM");
    await platform.ended;
  }
});
