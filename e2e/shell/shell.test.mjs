// Drives the real shell binary: windows, the embedded client, the bridge in a real web view.
import { mkdirSync, writeFileSync, statSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import {
  chromiumWindow,
  createServerInShell,
  launch,
  removeHome,
  seeANetwork,
  signedInAccount,
  scratchHome,
  settle,
  size,
  startDesktopBus,
  startPlatform,
  startWindowManager,
  stop,
  until,
  windowsByTitle,
  x,
} from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const shellBinary = join(build, "src", "vornel");
const hostBinary = join(build, "tests", "vornel_e2e_host");
const gatewayHostBinary = join(build, "tests", "vornel_gateway_host");
const windowHostBinary = join(build, "tests", "vornel_window_host");
const pageHostBinary = join(build, "tests", "vornel_page_host");
let windowManager;

before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

function pixel(png, px, py) {
  const out = x("/usr/bin/convert", [png, "-format", `%[hex:u.p{${px},${py}}]`, "info:"]);
  return out.trim().slice(0, 6).toUpperCase();
}

// The outermost pixel in the middle of each side of a window.
function edges(windowId, shot) {
  const { width, height } = size(windowId);
  x("import", ["-window", windowId, shot]);
  const w = Math.floor(width / 2);
  const h = Math.floor(height / 2);
  return { left: pixel(shot, 0, h), right: pixel(shot, width - 1, h), top: pixel(shot, w, 0), bottom: pixel(shot, w, height - 1) };
}
const allEdges = (colour) => ({ left: colour, right: colour, top: colour, bottom: colour });

test("the shell shows main with the embedded client, undecorated, and keeps overlay hidden", async () => {
  const home = scratchHome();
  const shell = launch(shellBinary, home);
  try {
    const main = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    const overlay = windowsByTitle("Vornel Overlay");
    assert.ok(overlay.length >= 1, "the overlay window exists");
    assert.ok(overlay.every((w) => !w.mapped), "the overlay window stays hidden");
    // The page draws its own title bar: the desktop is asked for no decorations of its own.
    const hints = x("xprop", ["-id", main.id, "_MOTIF_WM_HINTS"]);
    assert.match(hints, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0,/, "decorations flag set, none asked for");
    const shot = join(home, "main.png");
    const geometry = x("xwininfo", ["-id", main.id]);
    const width = Number(/Width: (\d+)/.exec(geometry)[1]);
    const height = Number(/Height: (\d+)/.exec(geometry)[1]);
    const dark = "1A1A1C";
    const seen = await settle(
      () => {
        x("import", ["-window", main.id, shot]);
        return { body: pixel(shot, Math.floor(width / 2), Math.floor(height * 0.9)), top: pixel(shot, Math.floor(width / 2), 60) };
      },
      ({ body, top }) => body === dark && top === dark,
    );
    assert.equal(seen.body, dark, "the client's dark page fills the window");
    assert.equal(seen.top, dark, "no desktop title bar above the page");
    // GTK's own frame around the page (the resize edges) wears the page's colour, not the theme's.
    assert.deepEqual(edges(main.id, shot), allEdges(dark));
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

test("settings drive the start: tray first, then main shown and minimised, in order", async () => {
  const bus = await startDesktopBus();
  const home = scratchHome();
  mkdirSync(join(home, "config", "com.vornel.app"));
  writeFileSync(
    join(home, "config", "com.vornel.app", "desktop_settings.json"),
    JSON.stringify({ close_to_tray: true, start_minimized: true }),
  );
  const shell = launch(shellBinary, home);
  try {
    await until("the minimised line", () => shell.output.includes("[Desktop] Started minimized"));
    const lines = shell.output.split("\n").filter((l) => l.startsWith("[Desktop]"));
    assert.deepEqual(lines, [
      "[Desktop] Loaded settings: close_to_tray=true, start_minimized=true",
      "[Desktop] Tray icon created (close_to_tray is enabled)",
      "[Desktop] Started minimized",
    ]);
    const main = await until("an iconic main window", () =>
      windowsByTitle("Vornel").find((w) => /window state: Iconic/.test(x("xprop", ["-id", w.id, "WM_STATE"]))),
    );
    assert.equal(main.mapped, false);
    assert.ok(windowsByTitle("Vornel Overlay").every((w) => !w.mapped), "the overlay window stays hidden");
    // The tray image and the web data live in folders of the user's own.
    const mode = (path) => statSync(path).mode & 0o777;
    assert.equal(mode(join(home, "runtime", "vornel")), 0o700);
    const icon = join(home, "runtime", "vornel", "vornel-tray.png");
    assert.equal(mode(icon), 0o600);
    assert.deepEqual([...readFileSync(icon).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    assert.equal(mode(join(home, "data", "com.vornel.app")), 0o700);
  } finally {
    await stop(shell);
    await bus.stop();
    removeHome(home);
  }
});

test("a web data folder that cannot be made ends the start with the reason", async () => {
  const home = scratchHome();
  const folder = join(home, "data", "com.vornel.app");
  writeFileSync(folder, "a file where the folder goes");
  const shell = launch(shellBinary, home);
  try {
    assert.equal(await shell.ended, 1);
    assert.match(shell.output, new RegExp(`Failed to build the application: cannot (create|open) ${folder}: .*\\(os error \\d+\\)`));
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

// The last report line a test page printed with `tag`, parsed.
function lastReport(child, tag) {
  const line = child.output.split("\n").findLast((l) => l.includes(`${tag} `));
  return line && JSON.parse(line.slice(line.indexOf(`${tag} `) + tag.length + 1));
}

function bridgeReport(child) {
  const line = child.output.split("\n").find((l) => l.includes("E2E-RESULT "));
  return line && JSON.parse(line.slice(line.indexOf("E2E-RESULT ") + "E2E-RESULT ".length));
}

test("a page in the real web view gets exact replies and refusals, and its storage survives a relaunch", async () => {
  const home = scratchHome();
  try {
    const first = launch(hostBinary, home);
    const report = await until("the bridge report", () => bridgeReport(first));
    await stop(first);

    assert.equal(report.origin, "vornel-app://localhost");
    assert.equal(report.secure, true);
    assert.equal(report.hasBridge, true);
    assert.equal(report.frozen, true);
    assert.deepEqual(report.greet, { value: "Hello, Ada! You've been greeted from the native shell." });
    assert.deepEqual(report.closeToTray, { value: false });
    assert.deepEqual(report.notFound, { error: "Command greets not found" });
    assert.deepEqual(report.missingKey, {
      error: "invalid args `enabled` for command `set_start_minimized`: command set_start_minimized missing required key enabled",
    });
    assert.deepEqual(report.wrongType, {
      error: 'invalid args `enabled` for command `set_start_minimized`: invalid type: string "yes", expected a boolean',
    });
    assert.deepEqual(report.notSupported, { error: "Command plugin:shell|execute is not supported" });
    assert.deepEqual(report.acl, { error: "Command plugin:shell|spawn not allowed by ACL" });
    assert.match(report.badArgs.error, /^invalid args: /);
    assert.deepEqual(report.noToken, { value: { ok: false, error: "Message refused: missing or wrong bridge token" } });
    assert.deepEqual(report.notText, { value: { ok: false, error: "Message refused: missing or wrong bridge token" } });
    assert.deepEqual(report.surrogate, { value: "Hello, Ada \ufffd! You've been greeted from the native shell." });
    assert.deepEqual(report.replacedBuiltins, { value: "Hello, Bo! You've been greeted from the native shell." });
    assert.equal(report.seenByReplacedBuiltins, 0, "the bridge uses the built-ins it took at injection");
    // One emit, one call into the page: both listeners get their own envelope around one payload.
    assert.deepEqual(report.event, [
      { event: "test://ping", id: 1, payload: { n: 1 } },
      { event: "test://ping", id: 2, payload: { n: 1 } },
    ]);
    // A frame of another origin gets no bridge, and its guessed messages are refused.
    assert.equal(report.frame.hasBridge, false);
    assert.deepEqual(report.frame.reply, { ok: false, error: "Message refused: missing or wrong bridge token" });
    assert.equal(report.storedBefore, null);

    const second = launch(hostBinary, home);
    const again = await until("the second bridge report", () => bridgeReport(second));
    await stop(second);
    assert.equal(again.storedBefore, "kept");
  } finally {
    removeHome(home);
  }
});

async function control(platform, path, body) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.ok(response.ok, `control ${path}: HTTP ${response.status}`);
  return response.json();
}

const heartbeatsOf = async (platform, userId) =>
  (await control(platform, "gateway/received")).messages.filter((m) => m.userId === userId && m.event === "heartbeat").length;

test("the gateway connects from the app scheme to the loopback server and keeps beating while hidden", async () => {
  const home = scratchHome();
  const platform = await startPlatform();
  let shell;
  try {
    const { user, accessToken } = await control(platform, "users", { username: "shell" });
    const query = new URLSearchParams({ rt: platform.url, user: user.id, token: accessToken, beatMs: "2000", report: "1" });
    shell = launch(gatewayHostBinary, home, { VORNEL_GATEWAY_PROBE_QUERY: query.toString() });

    const connected = await until("a connected gateway", () => {
      const report = lastReport(shell, "GATEWAY-PROBE");
      return report?.isConnected && report.sessionId ? report : null;
    });
    assert.equal(connected.origin, "vornel-app://localhost");
    assert.equal(connected.worker, true, "the heartbeat runs in its worker");
    const [connection, ...others] = (await control(platform, "gateway/connections")).connections.filter((c) => c.userId === user.id);
    assert.equal(others.length, 0, "one connection: the overlay page does not open one");
    assert.deepEqual([connection.origin, connection.transport, connection.sessionId], ["vornel-app://localhost", "websocket", connected.sessionId]);

    const main = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    x("xdotool", ["windowminimize", String(Number(main.id))]);
    await until("the page to be hidden", () => lastReport(shell, "GATEWAY-PROBE")?.visibility === "hidden");
    const beatsWhenHidden = await heartbeatsOf(platform, user.id);
    const ackedWhenHidden = lastReport(shell, "GATEWAY-PROBE").beats;

    // Four more beats at one every 2 s, with room for a loaded machine.
    const after = await settle(
      async () => ({ ...lastReport(shell, "GATEWAY-PROBE"), sent: await heartbeatsOf(platform, user.id) }),
      (s) => s.sent >= beatsWhenHidden + 4 && s.beats >= ackedWhenHidden + 4,
      30_000,
    );
    assert.equal(after.visibility, "hidden", "still hidden");
    assert.ok(after.sent >= beatsWhenHidden + 4, "heartbeats kept coming while hidden");
    assert.ok(after.beats >= ackedWhenHidden + 4, "and were acknowledged");
    assert.equal(after.isConnected, true);
    const still = (await control(platform, "gateway/connections")).connections.filter((c) => c.userId === user.id);
    assert.deepEqual(still.map((c) => c.socketId), [connection.socketId], "the same connection throughout");
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    if (shell) await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

test("a voice join in the shell's engine stops at the media step with the capability message", async () => {
  const home = scratchHome();
  const platform = await startPlatform();
  let shell;
  try {
    const account = { username: "caller", email: "caller@example.test", password: "correct horse battery" };
    const { user } = await control(platform, "auth/users", account);
    const { accessToken } = await control(platform, "tokens", { userId: user.id });
    const { server_id } = await restAs(platform, accessToken, "POST", "/create_server", { name: "Voice" });
    const { channel } = await restAs(platform, accessToken, "POST", "/create_channel", { serverId: server_id, name: "Lounge", type: "voice" });
    const query = new URLSearchParams({
      api: platform.url,
      rt: platform.url,
      email: account.email,
      password: account.password,
      server: server_id,
      channel: channel.channel_id ?? channel.id,
      report: "1",
    });
    shell = launch(gatewayHostBinary, home, {
      VORNEL_GATEWAY_PROBE_PAGE: "calls/index.html",
      VORNEL_GATEWAY_PROBE_QUERY: query.toString(),
    });

    const message = "Calls need WebRTC, which this window does not support. Open Vornel in a browser to join voice.";
    // The phase and the toast are separate changes, each with its own report line.
    const failed = await settle(
      () => lastReport(shell, "CALLS-PROBE"),
      (report) => report?.phase === "error" && report.toasts.includes(message),
    );
    assert.equal(failed?.phase, "error", `the join ended in the phase "error": ${JSON.stringify(failed)}`);
    assert.equal(failed.phaseError, message);
    assert.deepEqual(failed.voiceErrors, [{ code: "WEBRTC_UNSUPPORTED", message }]);
    assert.ok(failed.toasts.includes(message), `the message is shown: ${JSON.stringify(failed.toasts)}`);
    // Nothing is left connecting: the call signalling was never opened.
    const { handshakes } = await control(platform, "calls/handshakes");
    assert.deepEqual(handshakes, []);
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    if (shell) await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

// Unique colours in a region of a window (ImageMagick's %k).
function colours(windowId, region) {
  return Number(x("import", ["-window", windowId, "-crop", region, "+repage", "-format", "%k", "info:"]).trim());
}

function hasRenderNode() {
  try {
    return readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

function children(pid) {
  return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
    readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number),
  );
}

test("the real client boots from the asset store to the signed-out start page", async () => {
  const home = scratchHome();
  // The built client calls the platform at its built-in address.
  const platform = await startPlatform(8787);
  const shell = launch(shellBinary, home);
  try {
    const main = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    const geometry = x("xwininfo", ["-id", main.id]);
    const width = Number(/Width: (\d+)/.exec(geometry)[1]);
    const height = Number(/Height: (\d+)/.exec(geometry)[1]);
    // A point where the splash had its logo and the sign-in form has its card. The splash itself
    // can come and go between two reads of the window, so the test waits for the form.
    const spot = [Math.floor(width / 2) - 100, Math.floor(height / 2) - 97];
    const shot = join(home, "boot.png");
    // Signed out: the sign-in page is drawn on the plain background; no loading screen, no splash.
    // Inset past the client-side frame's edge.
    const drawn = await settle(
      () => {
        x("import", ["-window", main.id, shot]);
        return {
          colours: colours(main.id, `${width - 16}x${height - 16}+8+8`),
          corner: pixel(shot, 10, 10),
          card: pixel(shot, spot[0], spot[1]),
        };
      },
      (s) => s.colours > 1 && s.corner === "1A1A1C" && s.card === "2A2A2E",
      20_000,
    );
    assert.ok(drawn.colours > 1, "the sign-in page is drawn");
    assert.equal(drawn.corner, "1A1A1C");
    assert.equal(drawn.card, "2A2A2E", "the sign-in form's card is drawn");
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
    assert.doesNotMatch(shell.output, /error|failed/i, "nothing failed on the shell's side");
    if (!hasRenderNode()) {
      // Painting on the CPU, the shell's own process needs no OpenGL driver; its web engine's
      // helpers start with the environment the shell was given.
      assert.doesNotMatch(readFileSync(`/proc/${shell.pid}/maps`, "utf8"), /swrast_dri|libEGL_mesa|libGLX_mesa/);
      const helpers = children(shell.pid);
      assert.ok(helpers.length > 0, "the web engine's helpers run");
      for (const pid of helpers) {
        assert.doesNotMatch(readFileSync(`/proc/${pid}/environ`, "utf8"), /(^|\0)(GDK_GL|__EGL_VENDOR_LIBRARY_FILENAMES)=/);
      }
    }
  } finally {
    await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

// The window test page's reports ("WINDOW-PAGE {...}"), in order.
function windowPageReports(child) {
  return child.output
    .split("\n")
    .filter((l) => l.includes("WINDOW-PAGE "))
    .map((l) => JSON.parse(l.slice(l.indexOf("WINDOW-PAGE ") + "WINDOW-PAGE ".length)));
}

// Mapped override-redirect top-levels (menus, tooltips) of the shell, with their geometry.
function popups() {
  const ids = [...x("xwininfo", ["-root", "-children"]).matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]);
  return ids
    .map((id) => ({ id, info: x("xwininfo", ["-id", id]), type: x("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"]) }))
    .filter((w) => /IsViewable/.test(w.info) && /Override Redirect State: yes/.test(w.info) && /_NET_WM_WINDOW_TYPE_POPUP_MENU/.test(w.type))
    .map((w) => ({ x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(w.info)[1]), y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(w.info)[1]) }));
}

function origin(windowId) {
  const geometry = x("xwininfo", ["-id", windowId]);
  return { x: Number(/Absolute upper-left X:\s+(-?\d+)/.exec(geometry)[1]), y: Number(/Absolute upper-left Y:\s+(-?\d+)/.exec(geometry)[1]) };
}

test("the frame around the page follows the theme colour the page names and keeps its resize edge", async () => {
  const home = scratchHome();
  const light = "FAF5F7";
  const shell = launch(windowHostBinary, home, { VORNEL_WINDOW_PAGE_QUERY: `theme-color=%23${light.toLowerCase()}` });
  try {
    const main = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    await until("the page", () => windowPageReports(shell).some((r) => r.ready));
    const shot = join(home, "frame.png");
    const seen = await settle(() => edges(main.id, shot), (e) => Object.values(e).every((c) => c === light));
    assert.deepEqual(seen, allEdges(light));

    // The recoloured frame still holds the resize edge: a drag from just inside the right edge
    // widens the window. The pointer moves on until GTK has taken the drag.
    const before = size(main.id);
    const at = origin(main.id);
    const [edgeX, edgeY] = [at.x + before.width - 2, at.y + Math.floor(before.height / 2)];
    x("xdotool", ["mousemove", String(edgeX), String(edgeY), "mousedown", "1"]);
    let step = 0;
    const widened = await until("a wider window", () => {
      step += 1;
      x("xdotool", ["mousemove", String(edgeX + Math.min(step, 20) * 10), String(edgeY)]);
      return size(main.id).width >= before.width + 50;
    });
    x("xdotool", ["mouseup", "1"]);
    assert.ok(widened);
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

test("a right click opens no engine menu on a plain area, and the editing menu inside text", async () => {
  const home = scratchHome();
  const shell = launch(windowHostBinary, home);
  try {
    const main = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
    await until("the page", () => windowPageReports(shell).some((r) => r.ready));
    const rightClick = (px, py) => x("xdotool", ["mousemove", "--window", String(Number(main.id)), String(px), String(py), "click", "3"]);
    const reported = (n) => windowPageReports(shell).find((r) => r.contextmenu === n);
    const { width, height } = size(main.id);

    // The page hears the click; the shell has handled the engine's menu before the page's report.
    rightClick(width - 200, height - 100);
    assert.equal((await until("the page's first contextmenu", () => reported(1))).target, "plain");
    assert.deepEqual(popups(), [], "no menu on a plain area");

    // Inside the text area (client 100..500 × 100..300) the editing menu opens at the pointer. Had
    // the first click opened a menu, this click would only have closed it.
    rightClick(300, 200);
    assert.equal((await until("the page's second contextmenu", () => reported(2))).target, "text");
    const menus = await until("the editing menu", () => (popups().length ? popups() : null), 10_000);
    const at = origin(main.id);
    assert.equal(menus.length, 1);
    assert.ok(Math.abs(menus[0].x - (at.x + 300)) <= 4 && Math.abs(menus[0].y - (at.y + 200)) <= 4, `menu at the pointer: ${JSON.stringify(menus[0])}`);
    x("xdotool", ["key", "Escape"]);
    await until("the menu closed", () => popups().length === 0, 10_000);
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

test("the message text renderer loads its math fonts, grammars and style sheet from the app scheme", async () => {
  const home = scratchHome();
  const shell = launch(gatewayHostBinary, home, {
    VORNEL_GATEWAY_PROBE_PAGE: "markdown/index.html",
    VORNEL_GATEWAY_PROBE_QUERY: "report=1",
  });
  try {
    const report = await until("the message text report", () => lastReport(shell, "MARKDOWN-PROBE"));
    assert.equal(report.origin, "vornel-app://localhost");
    assert.ok(report.rendered.math > 0, "the expression was rendered by KaTeX");
    assert.ok(report.rendered.highlighted > 0, "the code was highlighted once its grammar loaded");
    assert.equal(report.rendered.spoilers, 1);
    assert.ok(report.loadedFonts.includes("KaTeX_Main"), `KaTeX fonts loaded: ${report.loadedFonts}`);
    assert.deepEqual(report.foreign, [], "nothing came from outside the app scheme");
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

async function restAs(platform, token, method, path, body) {
  const response = await fetch(`${platform.url}${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.ok(response.ok, `${method} ${path}: HTTP ${response.status}`);
  return response.json();
}

/** Two people in one server: its owner, the member who joined, and its text channel. */
async function seedLounge(platform, prefix) {
  const password = "correct horse battery";
  const person = async (username, name) => {
    const { user } = await control(platform, "auth/users", { username, email: `${username}@example.test`, password, name });
    const { accessToken } = await control(platform, "tokens", { userId: user.id, expiresInSeconds: 3600 });
    return { id: user.id, email: `${username}@example.test`, password, token: accessToken };
  };
  const owner = await person(`${prefix}ana`, "Ana Reyes");
  const member = await person(`${prefix}bo`, "Bo Lindqvist");
  const { server_id: serverId, invite_code } = await restAs(platform, owner.token, "POST", "/create_server", { name: "Lounge" });
  await restAs(platform, member.token, "POST", "/join_server_by_invite", { invite_code, join_type: "invite_code" });
  const { channels } = await restAs(platform, owner.token, "GET", `/servers/${serverId}/channels`);
  const channelId = channels.find((channel) => channel.type === "text").id;
  return { owner, member, serverId, channelId };
}

/** Two people in one server and a channel of two days: a run split by time, code, math and a spoiler. */
async function seedTimeline(platform) {
  const { owner, member, serverId, channelId } = await seedLounge(platform, "shell");
  const yesterday = new Date();
  yesterday.setDate(yesterday.getDate() - 1);
  yesterday.setHours(10, 0, 0, 0);
  const at = (minutes) => new Date(yesterday.getTime() + minutes * 60_000).toISOString();
  const ago = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();
  const messages = [
    { authorId: member.id, createdAt: at(0), content: "Config that fixed my stutter:\n```ini\n[video]\nvsync=off\n```" },
    { authorId: member.id, createdAt: at(1), content: "Damage falls off as $d(x) = d_0 e^{-kx}$ past the first ring." },
    { authorId: member.id, createdAt: at(9), content: "||the boss has a second phase||" },
    { authorId: owner.id, createdAt: ago(2), content: "Scrim is on for **Saturday**." },
  ];
  await control(platform, "messages/seed", { channelId, messages });
  return { owner, serverId, channelId };
}

test("the open resource dock shows the shell's own figures from its monitor", async () => {
  const home = scratchHome();
  const shell = launch(gatewayHostBinary, home, {
    VORNEL_GATEWAY_PROBE_PAGE: "dock/index.html",
    VORNEL_GATEWAY_PROBE_QUERY: "expanded=1&report=1",
  });
  try {
    const shown = await until("the dock's first sample", () => {
      const report = lastReport(shell, "DOCK-PROBE");
      return report && report.cpu !== "—" && report;
    });
    assert.equal(shown.inShell, true);
    assert.match(shown.cpu, /^\d+\.\d%$/);
    // The shell and its web processes: some hundreds of MiB, never none.
    assert.match(shown.ram, /^[1-9]\d* MB$/);
    assert.match(shown.rx, /^↓ \d+(\.\d)? [KM]B\/s$/);
    assert.match(shown.tx, /^↑ \d+(\.\d)? [KM]B\/s$/);
  } finally {
    await stop(shell);
    removeHome(home);
  }
});

test("the message views show a seeded channel with code, math and a spoiler in the real shell", async () => {
  const home = scratchHome();
  const platform = await startPlatform();
  let shell;
  try {
    const { owner, serverId, channelId } = await seedTimeline(platform);
    const query = new URLSearchParams({
      api: platform.url,
      rt: platform.url,
      email: owner.email,
      password: owner.password,
      channel: channelId,
      server: serverId,
      report: "1",
    });
    shell = launch(gatewayHostBinary, home, {
      VORNEL_GATEWAY_PROBE_PAGE: "timeline/index.html",
      VORNEL_GATEWAY_PROBE_QUERY: query.toString(),
    });
    const report = await until("the timeline report", () => lastReport(shell, "TIMELINE-PROBE"), 40_000);
    assert.equal(report.origin, "vornel-app://localhost");
    assert.deepEqual(report.dividers, ["Yesterday", "Today"]);
    // Bo's code and math in one run, the spoiler 8 minutes later in another, then Ana.
    assert.deepEqual([report.groups, report.rows], [3, 4]);
    assert.ok(report.highlighted > 0, "the code was highlighted");
    assert.ok(report.math > 0, "the expression was rendered by KaTeX");
    assert.equal(report.spoilers, 1);
  } finally {
    if (shell) await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

// Answers the JSON body of a call to the platform server, failing on an error status.
async function platformCall(platform, path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${platform.url}${path}`, { method: body ? "POST" : "GET", headers, body: body && JSON.stringify(body) });
  if (response.status >= 300) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return response.json();
}

// Whether a region of a window shows the exact colour (an icon's fill, not its anti-aliased edge).
function shows(windowId, region, colour, shot) {
  x("import", ["-window", windowId, shot]);
  return x("convert", [shot, "-crop", region, "+repage", "-format", "%c", "histogram:info:-"]).includes(`#${colour}`);
}

test("signed in, the tab bar follows navigation to a server and keeps the tab across a relaunch", async () => {
  const platform = await startPlatform(8787);
  const home = scratchHome();
  let shell = null;
  try {
    const account = { username: "tabs", email: "tabs@example.test", password: "correct horse battery" };
    const { user } = await platformCall(platform, "/__control/auth/users", account);
    const session = await platformCall(platform, "/api/auth/login", { email: account.email, password: account.password });
    // "Pinned Tab" draws its letter on #E67E22, a colour nothing else on the page uses.
    const { server_id: serverId } = await platformCall(platform, "/create_server", { name: "Pinned Tab" }, session.accessToken);
    const query = new URLSearchParams({ "store.vornel_refresh_token": session.refreshToken, "store.vornel_session_id": session.sessionId });
    const seeding = launch(windowHostBinary, home, { VORNEL_WINDOW_PAGE_QUERY: query.toString() });
    await until("the stored session", () => seeding.output.includes('WINDOW-PAGE {"ready":true}'));
    await stop(seeding);

    const connected = async () => (await platformCall(platform, "/__control/gateway/connections")).connections.some((c) => c.userId === user.id);
    const tabStrip = async (page) => {
      shell = launch(pageHostBinary, home, { VORNEL_START_PAGE: page });
      const main = await until(`the main window at ${page}`, () => windowsByTitle("Vornel").find((w) => w.mapped));
      await until("the signed-in gateway", connected);
      const { width } = size(main.id);
      const seen = await settle(() => shows(main.id, `${width}x60+0+0`, "E67E22", join(home, "tabs.png")), Boolean, 15_000);
      await stop(shell);
      shell = null;
      await until("the gateway closed", async () => !(await connected()));
      return seen;
    };
    assert.ok(await tabStrip(`servers/${serverId}`), "the server's tab is drawn in the strip above the page");
    assert.ok(await tabStrip("dashboard"), "the tab is still there after a relaunch");
  } finally {
    if (shell) await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

test("the message list pages up through 2,000 messages and back in the real shell, keeping the row being read", async () => {
  const home = scratchHome();
  const platform = await startPlatform();
  let shell;
  try {
    const { owner, member, serverId, channelId } = await seedLounge(platform, "list");
    await control(platform, "messages/seed", { channelId, count: 2000, authorIds: [owner.id, member.id] });
    const query = new URLSearchParams({
      api: platform.url,
      rt: platform.url,
      email: owner.email,
      password: owner.password,
      channel: channelId,
      server: serverId,
      fill: "200",
      step: "400",
      report: "1",
    });
    shell = launch(gatewayHostBinary, home, {
      VORNEL_GATEWAY_PROBE_PAGE: "list/index.html",
      VORNEL_GATEWAY_PROBE_QUERY: query.toString(),
    });
    const report = await until("the message list report", () => lastReport(shell, "LIST-PROBE"), 240_000);
    assert.equal(report.origin, "vornel-app://localhost");
    assert.ok(report.open.rows >= 150, `rows drawn on opening: ${report.open.rows}`);
    assert.ok(report.pass.reachedStart, "the pass reached the start of the conversation");
    assert.ok(report.pass.reachedPresent, "the pass came back to the present");
    assert.ok(report.pass.maxDriftPx <= 2, `the row being read moved ${report.pass.maxDriftPx} px`);
  } finally {
    if (shell) await stop(shell);
    platform.kill("SIGTERM");
    await platform.ended;
    removeHome(home);
  }
});

test("in the real shell, \"Add a Server\" creates a server and the client lands in it", async () => {
  const closeNetwork = seeANetwork();
  // The built client calls the platform at its built-in address.
  const platform = await startPlatform(8787);
  let landed;
  try {
    const user = await signedInAccount(platform, "shellowner");
    landed = await createServerInShell({
      pageHost: pageHostBinary,
      windowHost: windowHostBinary,
      platform,
      user,
      name: "Shell Guild",
    });
    const answer = await fetch(`${platform.url}/discover/server/${landed.serverId}`, {
      headers: { Authorization: `Bearer ${user.accessToken}` },
    });
    const server = await answer.json();
    assert.deepEqual([server.name, server.ownerId], ["Shell Guild", user.id]);
    assert.equal(landed.shell.exitCode, null, `the shell is still running:\n${landed.shell.output}`);
  } finally {
    if (landed) {
      await stop(landed.shell);
      removeHome(landed.home);
    }
    platform.kill("SIGTERM");
    await platform.ended;
    closeNetwork();
  }
});

test("a message typed into the composer in the real shell shows once in another member's Chromium window", async () => {
  const closeNetwork = seeANetwork();
  const platform = await startPlatform(8787, { web: join(build, "..", "..", "web", "dist") });
  let landed;
  let reader;
  try {
    const writer = await signedInAccount(platform, "shellwriter");
    const member = await signedInAccount(platform, "chromereader");
    landed = await createServerInShell({ pageHost: pageHostBinary, windowHost: windowHostBinary, platform, user: writer, name: "Shell Talk" });
    const asWriter = { Authorization: `Bearer ${writer.accessToken}` };
    const invite = await (await fetch(`${platform.url}/get_invite_code?server_id=${landed.serverId}`, { headers: asWriter })).json();
    const joined = await fetch(`${platform.url}/join_server_by_invite`, {
      method: "POST",
      headers: { Authorization: `Bearer ${member.accessToken}`, "Content-Type": "application/json" },
      body: JSON.stringify({ invite_code: invite.invite_code, join_type: "invite_code" }),
    });
    assert.equal(joined.status, 200);
    const server = await (await fetch(`${platform.url}/discover/server/${landed.serverId}`, { headers: asWriter })).json();
    const channelId = server.defaultChannelId;

    reader = await chromiumWindow(platform.webUrl, member);
    await reader.page.goto(`${platform.webUrl}/servers/${landed.serverId}/channels/${channelId}`);
    const field = reader.page.getByRole("combobox");
    await field.waitFor({ timeout: 30_000 });
    // The same client at the same size: the composer sits at the same place in the shell, whose
    // tab bar only moves the top of the page.
    const box = await field.boundingBox();
    const id = String(Number(landed.id));
    x("xdotool", ["mousemove", "--window", id, String(Math.round(box.x + 40)), String(Math.round(box.y + box.height / 2)), "click", "1"]);
    x("xdotool", ["type", "--delay", "20", "typed in the shell"]);
    x("xdotool", ["key", "Return"]);

    const stored = await until("the message stored", async () => {
      const answer = await (await fetch(`${platform.url}/__control/messages?channelId=${channelId}`)).json();
      return answer.messages.length > 0 ? answer.messages : null;
    });
    assert.deepEqual(stored.map((m) => m.content), ["typed in the shell"]);
    const rows = reader.page.locator("[data-message-id]", { hasText: "typed in the shell" });
    await until("the message in the Chromium window", async () => (await rows.count()) === 1 && (await rows.getAttribute("data-message-id")) === stored[0].id);
    assert.equal(landed.shell.exitCode, null, `the shell is still running:\n${landed.shell.output}`);
  } finally {
    await reader?.browser.close();
    if (landed) {
      await stop(landed.shell);
      removeHome(landed.home);
    }
    platform.kill("SIGTERM");
    await platform.ended;
    closeNetwork();
  }
});
