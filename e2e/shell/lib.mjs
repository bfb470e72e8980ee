// What the shell suites share: scratch profiles, launching and stopping the shell, X11 tools and
// bounded waits.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { createServer as createHttpServer } from "node:http";
import { createServer } from "node:net";
import { join } from "node:path";

const top = join(import.meta.dirname, "..", "..");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function scratchHome() {
  const root = mkdtempSync(join(tmpdir(), "vornel-e2e-"));
  for (const d of ["config", "data", "runtime"]) mkdirSync(join(root, d));
  chmodSync(join(root, "runtime"), 0o700);
  return root;
}

// The web view's helper processes outlive the shell by a moment and may still write its data
// folder, so the removal retries for a while.
export function removeHome(home) {
  rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}

export function launch(binary, home, extraEnv = {}, args = []) {
  const child = spawn(binary, args, {
    env: {
      ...process.env,
      ...extraEnv,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_RUNTIME_DIR: join(home, "runtime"),
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.output = "";
  child.stdout.on("data", (d) => (child.output += d));
  child.stderr.on("data", (d) => (child.output += d));
  child.ended = new Promise((r) => child.on("exit", (code) => r(code)));
  return child;
}

export async function until(what, fn, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Samples until accept(sample) holds or the time is up, and returns the last sample, so the
// assertions that follow report what was seen.
export async function settle(sample, accept, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await sample();
    if (accept(value) || Date.now() > end) return value;
    await sleep(100);
  }
}

export async function stop(child) {
  child.kill("SIGTERM");
  await Promise.race([child.ended, sleep(5000).then(() => child.kill("SIGKILL"))]);
}

export function x(cmd, args) {
  try {
    return execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch {
    return "";
  }
}

// Top-level client windows by title, with whether each is mapped.
export function windowsByTitle(title) {
  const tree = x("xwininfo", ["-root", "-tree"]);
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)"/gm)].filter((m) => m[2] === title).map((m) => m[1]);
  return ids.map((id) => ({ id, mapped: /Map State: IsViewable/.test(x("xwininfo", ["-id", id])) }));
}

// Where a window is on the screen and whether it is mapped.
export function geometry(id) {
  const info = x("xwininfo", ["-id", id]);
  const read = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    x: read("Absolute upper-left X"),
    y: read("Absolute upper-left Y"),
    width: read("Width"),
    height: read("Height"),
    mapped: /Map State: IsViewable/.test(info),
  };
}

export function size(windowId) {
  const geometry = x("xwininfo", ["-id", windowId]);
  return { width: Number(/Width: (\d+)/.exec(geometry)[1]), height: Number(/Height: (\d+)/.exec(geometry)[1]) };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function portIsFree(port) {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once("error", () => resolve(false));
    probe.listen(port, "127.0.0.1", () => probe.close(() => resolve(true)));
  });
}

// With `web`, the server also serves that built web client on the next port (`child.webUrl`).
export async function startPlatform(fixedPort, { web } = {}) {
  if (fixedPort !== undefined && !(await portIsFree(fixedPort))) {
    throw new Error(`port ${fixedPort} on 127.0.0.1 is taken (the built client calls the platform server there): stop whatever listens on it`);
  }
  const port = fixedPort ?? (await freePort());
  const served = web === undefined ? [] : ["--web", web];
  const child = spawn(join(top, "testserver/node_modules/.bin/tsx"), [join(top, "testserver/src/main.ts"), "--port", String(port), "--memory", ...served], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.output = "";
  child.stdout.on("data", (d) => (child.output += d));
  child.stderr.on("data", (d) => (child.output += d));
  child.ended = new Promise((r) => child.on("exit", (code) => r(code)));
  child.url = `http://127.0.0.1:${port}`;
  child.webUrl = `http://127.0.0.1:${port + 1}`;
  try {
    await until("the platform server", () => {
      if (child.exitCode !== null) throw new Error(`the platform server on port ${port} exited:\n${child.output}`);
      return child.output.includes("listening on");
    });
  } catch (error) {
    child.kill("SIGTERM");
    throw error;
  }
  return child;
}

export async function startWindowManager() {
  const windowManager = spawn("openbox", [], { stdio: "ignore" });
  // A window manager announces itself on the root window once it manages the screen.
  await until("the window manager", () => /window id # 0x/.test(x("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])), 10_000);
  return windowManager;
}

// A confirmed account on the platform server, signed in over REST: its id and tokens.
export async function signedInAccount(platform, username) {
  const account = { username, email: `${username}@example.test`, password: "correct horse battery" };
  const post = async (path, body, headers = {}) => {
    const response = await fetch(`${platform.url}${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", ...headers },
      body: JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
    return response.json();
  };
  const made = await post("/__control/auth/users", account);
  const session = await post("/api/auth/login", { email: account.email, password: account.password });
  return { id: made.user.id, ...session };
}

// A profile whose stored session (and mode) the client finds at start, written by the window test
// page at the app's origin, whose storage the client shares.
export async function profileWith(windowHost, stored) {
  const home = scratchHome();
  const query = new URLSearchParams(Object.entries(stored).map(([key, value]) => [`store.${key}`, value]));
  const seeding = launch(windowHost, home, { VORNEL_WINDOW_PAGE_QUERY: query.toString() });
  await until("the stored entries", () => seeding.output.includes('WINDOW-PAGE {"ready":true}'));
  await stop(seeding);
  return home;
}

// The colour of one pixel of a window, as six hex digits.
export function pixelAt(windowId, file, px, py) {
  x("import", ["-window", windowId, file]);
  return x("/usr/bin/convert", [file, "-format", `%[hex:u.p{${px},${py}}]`, "info:"]).trim().slice(0, 6).toUpperCase();
}

export async function gatewayMessages(platform, userId) {
  const response = await fetch(`${platform.url}/__control/gateway/received`);
  const { messages } = await response.json();
  return messages.filter((m) => m.userId === userId);
}

// The web view counts itself offline without a default route, as in the private network namespace
// the suites run in. There, as root, a veth pair with an address and a route to a neighbour that
// does not exist gives it a network to see; nothing answers on it. Elsewhere nothing is touched.
// Answers the clean-up.
export function seeANetwork() {
  const links = x("ip", ["-o", "link", "show"]);
  const names = [...links.matchAll(/^\d+: ([^:@]+)/gm)].map((m) => m[1]);
  if (process.getuid?.() !== 0 || names.some((name) => name !== "lo")) return () => {};
  execFileSync("ip", ["link", "add", "vornel-sh0", "type", "veth", "peer", "name", "vornel-sh1"]);
  execFileSync("ip", ["link", "set", "vornel-sh0", "up"]);
  execFileSync("ip", ["link", "set", "vornel-sh1", "up"]);
  // 198.18.0.0/15 is set aside for tests of network devices.
  execFileSync("ip", ["addr", "add", "198.18.0.1/30", "dev", "vornel-sh0"]);
  execFileSync("ip", ["route", "add", "default", "via", "198.18.0.2", "dev", "vornel-sh0"]);
  return () => execFileSync("ip", ["link", "del", "vornel-sh0"]);
}

// Where the signed-in frame draws what the create-and-land path presses and reads, at 1280×800 in
// the shell (under the tab bar), and the page's plain ground and the dialog's in each mode.
const ADD_A_SERVER = [41, 333];
const DIALOG_SPOT = [410, 400];
const PANEL_DOT = [118, 778];
const ONLINE_DOT = "23A559";
const GROUNDS = { dark: { page: "1A1A1C", dialog: "2A2A2F" }, light: { page: "FAF5F7", dialog: "FFFFFF" } };

// The shell's main window once mapped, sized to 1280×800 (where the suites' fixed points lie).
export async function mainWindowAt1280() {
  const { id } = await until("the main window", () => windowsByTitle("Vornel").find((w) => w.mapped));
  x("xdotool", ["windowsize", String(Number(id)), "1280", "800"]);
  await until("a 1280×800 window", () => {
    const now = size(id);
    return now.width === 1280 && now.height === 800;
  });
  return id;
}

// The real client in the shell, signed in at the dashboard: "Add a Server", a name typed into the
// dialog, Enter. Answers the shell, its profile and window, and the id of the server the client
// told the gateway it is in.
export async function createServerInShell({ pageHost, windowHost, platform, user, name, mode = "dark" }) {
  const stored = { vornel_refresh_token: user.refreshToken, vornel_session_id: user.sessionId };
  const home = await profileWith(windowHost, mode === "light" ? { ...stored, theme: "light" } : stored);
  const ground = GROUNDS[mode];
  const shell = launch(pageHost, home, { VORNEL_START_PAGE: "dashboard" });
  const id = await mainWindowAt1280();
  const shot = join(home, "spot.png");
  const spot = () => pixelAt(id, shot, ...DIALOG_SPOT);
  // Signed in: the user panel shows the online dot.
  await until("the signed-in frame", () => pixelAt(id, shot, ...PANEL_DOT) === ONLINE_DOT, 30_000);
  x("xdotool", ["windowactivate", "--sync", String(Number(id))]);
  x("xdotool", ["mousemove", "--window", String(Number(id)), String(ADD_A_SERVER[0]), String(ADD_A_SERVER[1]), "click", "1"]);
  await until("the server dialog", () => spot() === ground.dialog);
  x("xdotool", ["type", "--delay", "20", name]);
  x("xdotool", ["key", "Return"]);
  const landed = await until("the client in the new server", async () => {
    const messages = await gatewayMessages(platform, user.id);
    return messages.find((m) => m.event === "setActiveServer" && m.payload?.serverId)?.payload.serverId;
  });
  await until("the dialog closed", () => spot() === ground.page);
  return { shell, home, id, serverId: landed };
}

// The suite's own tray host and notification server (shell/tests/desktop_bus.cc) on the session
// bus; `withWatcher: false` leaves the tray host out, as on a desktop that shows no tray icons.
export async function startDesktopBus({ withWatcher = true } = {}) {
  const child = spawn(join(process.env.VORNEL_BUILD, "tests", "vornel_desktop_bus"), withWatcher ? [] : ["--no-watcher"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  const ended = new Promise((r) => child.on("exit", r));
  const lines = (tag) =>
    output
      .split("\n")
      .filter((l) => l.startsWith(`${tag} `))
      .map((l) => l.slice(tag.length + 1));
  await until("the desktop bus services", () => output.includes("READY\n"));
  return {
    items: () => lines("ITEM").map((l) => l.split(" ")),
    notifications: () => lines("NOTIFY").map((l) => JSON.parse(l)),
    stop: async () => {
      child.kill("SIGTERM");
      await ended;
    },
  };
}

// Clicks a tray menu item by its text, as a tray host does: over the item's com.canonical.dbusmenu.
export function clickTrayItem([busName, itemPath], text) {
  const gdbus = (path, method, ...args) =>
    execFileSync("gdbus", ["call", "--session", "--dest", busName, "--object-path", path, "--method", method, "--", ...args], {
      encoding: "utf8",
    });
  const menu = /objectpath '([^']+)'/.exec(gdbus(itemPath, "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "Menu"))[1];
  const layout = gdbus(menu, "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]");
  const id = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${text}'>`).exec(layout)?.[1];
  if (id === undefined) throw new Error(`no tray item "${text}" in ${layout}`);
  gdbus(menu, "com.canonical.dbusmenu.Event", id, "clicked", "<int32 0>", "0");
}

// The overlay host's main page (shell/tests/fixtures/overlay_driver) makes shell calls through the
// real bridge for the suite. Hands it one call at a time and takes back its answer.
export function startDriver() {
  const waiting = [];
  let pendingAnswer;
  const server = createHttpServer((req, res) => {
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.url === "/next") {
      waiting.push((call) => res.end(JSON.stringify(call)));
      return;
    }
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      res.end();
      pendingAnswer?.(JSON.parse(body));
    });
  });
  const call = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      pendingAnswer = resolve;
      until("the main page to ask for a call", () => waiting.length > 0, 30_000).then(
        () => waiting.shift()({ cmd, args }),
        reject,
      );
    });
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve({ port: server.address().port, call, close: () => server.close() })),
  );
}

// Debian's Chromium for the other member's window, as the browser suites launch it.
export async function chromiumWindow(webUrl, session) {
  const { chromium } = await import("playwright-core");
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  // The stored session a previous visit leaves, put in place before the client's first start only.
  await context.addInitScript(
    `if (!localStorage.getItem("vornel_session_id")) { localStorage.setItem("vornel_refresh_token", ${JSON.stringify(session.refreshToken)}); localStorage.setItem("vornel_session_id", ${JSON.stringify(session.sessionId)}); }`,
  );
  const page = await context.newPage();
  await until("the platform's web client", async () => (await fetch(webUrl).catch(() => null))?.ok === true);
  return { browser, page };
}
