// A later launch of the real shell: it ends at once and the running one comes forward, opening the
// vornel: link it was handed; a first launch opens its own link.
import { execFileSync, spawn } from "node:child_process";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import {
  launch,
  profileWith,
  removeHome,
  scratchHome,
  seeANetwork,
  signedInAccount,
  startPlatform,
  startWindowManager,
  stop,
  until,
  windowsByTitle,
  x,
} from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const top = join(import.meta.dirname, "..", "..");
// Absolute, as the desktop entry names it: the handed-over argument lists start with it.
const shellBinary = resolve(build, "src", "vornel");
const windowHostBinary = join(build, "tests", "vornel_window_host");
let windowManager;

before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

const activeWindow = () => Number(x("xdotool", ["getactivewindow"]).trim());

async function mainWindow() {
  return until("the main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
}

async function rest(platform, path, body, token) {
  const response = await fetch(`${platform.url}${path}`, {
    method: body ? "POST" : "GET",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: body && JSON.stringify(body),
  });
  if (response.status >= 300) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return response.json();
}

// A signed-in profile and a server with a second text channel, which only a link can open: the
// client lands in the default one by itself.
async function worldWithChannel(platform, username) {
  const user = await signedInAccount(platform, username);
  const { server_id: serverId } = await rest(platform, "/create_server", { name: "Linked Guild" }, user.accessToken);
  const { channel } = await rest(platform, "/create_channel", { serverId, name: "linked", type: "text" }, user.accessToken);
  const home = await profileWith(windowHostBinary, { vornel_refresh_token: user.refreshToken, vornel_session_id: user.sessionId });
  return { user, serverId, channelId: channel.id, home };
}

// The client asked the platform for something of that channel: its page is open.
async function channelOpened(platform, user, channelId) {
  const { requests } = await (await fetch(`${platform.url}/__control/requests`)).json();
  return requests.some((r) => r.userId === user.id && r.method === "GET" && r.path.includes(channelId));
}

function ended(child) {
  return Promise.race([child.ended, new Promise((r) => setTimeout(() => r("still running"), 15_000))]);
}

test("a second launch ends with status 0 and brings the running main window forward", async () => {
  const home = scratchHome();
  const first = launch(shellBinary, home);
  let other = null;
  try {
    const main = await mainWindow();
    other = spawn("xmessage", ["-title", "Elsewhere", "another window"], { stdio: "ignore" });
    const otherWindow = await until("the other window", () => windowsByTitle("Elsewhere").find((w) => w.mapped));
    x("xdotool", ["windowactivate", "--sync", String(Number(otherWindow.id))]);
    await until("the other window active", () => activeWindow() === Number(otherWindow.id));

    const second = launch(shellBinary, home);
    assert.equal(await ended(second), 0, second.output);
    await until("main active again", () => activeWindow() === Number(main.id));
    await until("the handover line", () => first.output.includes(`[Deep Link] Second-instance argv: ["${shellBinary}"]`));
    assert.equal(windowsByTitle("Vornel").filter((w) => w.mapped).length, 1, "the later launch showed no window");
    assert.equal(first.exitCode, null, first.output);
  } finally {
    other?.kill();
    await stop(first);
    removeHome(home);
  }
});

test("the desktop entry makes the shell the desktop's handler of vornel: links", async () => {
  const home = scratchHome();
  const first = launch(shellBinary, home);
  try {
    await mainWindow();
    const env = {
      ...process.env,
      CI: "",
      HOME: home,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
    };
    execFileSync(join(top, "scripts", "desktop-entry"), [shellBinary], { env, stdio: "ignore" });
    // The desktop starts the entry's program with the link: a later launch, handed to the first.
    execFileSync("gio", ["open", "vornel://invite/abc123"], { env, stdio: "ignore" });
    await until("the link handed to the running shell", () =>
      first.output.includes(`[Deep Link] Second-instance argv: ["${shellBinary}", "vornel://invite/abc123"]`),
    );
  } finally {
    await stop(first);
    removeHome(home);
  }
});

// The platform server on the built-in address, a signed-in profile with a linked channel, and the
// shell the body launches, all taken down afterwards.
async function withLinkedWorld(username, body) {
  const closeNetwork = seeANetwork();
  const platform = await startPlatform(8787);
  const shells = [];
  let world;
  try {
    world = await worldWithChannel(platform, username);
    const start = (args) => {
      const child = launch(shellBinary, world.home, {}, args);
      shells.push(child);
      return child;
    };
    await body({ platform, world, start, link: `vornel://channels/${world.serverId}/${world.channelId}` });
  } finally {
    for (const child of shells) await stop(child);
    if (world) removeHome(world.home);
    platform.kill("SIGTERM");
    await platform.ended;
    closeNetwork();
  }
}

test("a second launch with a channel link opens that channel in the running page", () =>
  withLinkedWorld("linkfollower", async ({ platform, world, start, link }) => {
    const first = start([]);
    await mainWindow();
    await until("the signed-in gateway", async () => {
      const { connections } = await (await fetch(`${platform.url}/__control/gateway/connections`)).json();
      return connections.some((c) => c.userId === world.user.id);
    }, 30_000);
    assert.equal(await channelOpened(platform, world.user, world.channelId), false);

    const second = start([link]);
    assert.equal(await ended(second), 0, second.output);
    await until("the linked channel open", () => channelOpened(platform, world.user, world.channelId), 30_000);
    assert.ok(first.output.includes(`[Deep Link] Second-instance argv: ["${shellBinary}", "${link}"]`), first.output);
  }));

test("a first launch with a channel link opens that channel", () =>
  withLinkedWorld("linkopener", async ({ platform, world, start, link }) => {
    start([link]);
    await mainWindow();
    await until("the linked channel open", () => channelOpened(platform, world.user, world.channelId), 30_000);
  }));
