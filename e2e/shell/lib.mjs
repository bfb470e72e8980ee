// What the shell suites share: scratch profiles, launching and stopping the shell, X11 tools and
// bounded waits.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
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

export function launch(binary, home, extraEnv = {}) {
  const child = spawn(binary, [], {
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

export async function startPlatform(fixedPort) {
  if (fixedPort !== undefined && !(await portIsFree(fixedPort))) {
    throw new Error(`port ${fixedPort} on 127.0.0.1 is taken (the built client calls the platform server there): stop whatever listens on it`);
  }
  const port = fixedPort ?? (await freePort());
  const child = spawn(join(top, "testserver/node_modules/.bin/tsx"), [join(top, "testserver/src/main.ts"), "--port", String(port), "--memory"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  child.output = "";
  child.stdout.on("data", (d) => (child.output += d));
  child.stderr.on("data", (d) => (child.output += d));
  child.ended = new Promise((r) => child.on("exit", (code) => r(code)));
  child.url = `http://127.0.0.1:${port}`;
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
