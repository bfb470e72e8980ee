// Screenshots of the client's pages in the real shell under Xvfb, dark and light, into
// VORNEL_GALLERY_OUT, each with the record the gallery's index reads (e2e/gallery/shots.ts). The main window cannot be narrower than its
// minimum width (800 px), so there is no phone-sized shot in the shell.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  createServerInShell,
  launch,
  removeHome,
  scratchHome,
  seeANetwork,
  signedInAccount,
  size,
  sleep,
  startPlatform,
  startWindowManager,
  stop,
  until,
  windowsByTitle,
  x,
} from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const out = process.env.VORNEL_GALLERY_OUT;
const pageHost = join(build, "tests", "vornel_page_host");
const windowHost = join(build, "tests", "vornel_window_host");
// Path, and the page of the gallery's list (e2e/lib/gallery.ts) the shot stands beside.
const pages = [
  ["login", { page: "sign-in", order: 0, title: "Sign-in" }],
  ["register", { page: "registration", order: 5, title: "Registration, with live checks" }],
  ["forgot-password", { page: "recovery", order: 6, title: "Password recovery" }],
  ["reset-password", { page: "reset-password", order: 8, title: "Password reset" }],
  ["verify-email", { page: "verify-email-failed", order: 9, title: "E-mail confirmation, broken link" }],
];
// Signed in, a new user each time: the path is made from what the platform server created.
const signedInPages = [
  [() => "dashboard", { page: "home", order: 20, title: "Home, a new user" }],
  [(serverId) => `servers/${serverId}`, { page: "tab-bar", order: 24, title: "Tab bar (shell only, behind the fake bridge)" }],
  // The platform server's regions have loopback gateways, so the shell measures real round trips.
  [() => "vpn", { page: "vpn", order: 44, title: "VPN page, regions measured (in the shell)" }],
];
const modes = ["dark", "light"];
const [width, height] = [1280, 800];

// A fresh profile; light mode (and a session, when given) are stored entries written by the
// window test page at the app's origin, whose storage the client shares.
async function profile(mode, stored = {}) {
  const home = scratchHome();
  const entries = { ...stored, ...(mode === "light" ? { theme: "light" } : {}) };
  if (Object.keys(entries).length > 0) {
    const query = new URLSearchParams(Object.entries(entries).map(([key, value]) => [`store.${key}`, value]));
    const seeding = launch(windowHost, home, { VORNEL_WINDOW_PAGE_QUERY: query.toString() });
    await until("the stored entries", () => seeding.output.includes('WINDOW-PAGE {"ready":true}'));
    await stop(seeding);
  }
  return home;
}

async function platformCall(path, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${platform.url}${path}`, { method: "POST", headers, body: JSON.stringify(body) });
  if (response.status >= 300) throw new Error(`${path} answered ${response.status}: ${await response.text()}`);
  return response.json();
}

let accounts = 0;

// A new account with three servers; answers the stored session and the first server's id.
async function signedInWorld() {
  accounts += 1;
  const account = { username: `gallery${accounts}`, email: `gallery${accounts}@example.test`, password: "correct horse battery" };
  await platformCall("/__control/auth/users", account);
  const session = await platformCall("/api/auth/login", { email: account.email, password: account.password });
  const ids = [];
  for (const name of ["Lounge", "Raid Night", "Speedrunners"]) {
    ids.push((await platformCall("/create_server", { name }, session.accessToken)).server_id);
  }
  return { stored: { vornel_refresh_token: session.refreshToken, vornel_session_id: session.sessionId }, serverId: ids[0] };
}

// The page is drawn when two shots a moment apart are the same and show more than one colour.
async function shoot(id, file) {
  let last = "";
  await until(
    `a settled ${file}`,
    async () => {
      x("import", ["-window", id, file]);
      const sum = x("identify", ["-format", "%#", file]);
      const settled = sum !== "" && sum === last && Number(x("identify", ["-format", "%k", file])) > 1;
      last = sum;
      if (!settled) await sleep(400);
      return settled;
    },
    30_000,
  );
}

async function shootPage(mode, [page, listed], stored = {}) {
  const home = await profile(mode, stored);
  const shell = launch(pageHost, home, { VORNEL_START_PAGE: page });
  try {
    const { id } = await until(`the main window at ${page}`, () => windowsByTitle("Vornel").find((w) => w.mapped));
    x("xdotool", ["windowsize", String(Number(id)), String(width), String(height)]);
    await until(`a ${width}×${height} window`, () => {
      const now = size(id);
      return now.width === width && now.height === height;
    });
    await keep(id, mode, listed);
  } finally {
    await stop(shell);
    removeHome(home);
  }
}

async function keep(id, mode, listed) {
  const name = `${listed.page}--${mode}--${width}x${height}`;
  await shoot(id, join(out, `${name}.png`));
  const record = { pass: "shell", ...listed, mode, viewport: "desktop", width, height, file: `shell/${name}.png` };
  writeFileSync(join(out, `${name}.json`), JSON.stringify(record, null, 2));
  console.log(`shell ${mode} ${listed.page}: ${record.file}`);
}

// A server made from "Add a Server", the client landed in it.
async function shootCreatedServer(mode, n) {
  const user = await signedInAccount(platform, `lander${n}`);
  const landed = await createServerInShell({ pageHost, windowHost, platform, user, name: "Night Owls", mode });
  try {
    await keep(landed.id, mode, { page: "server-created", order: 1000, title: "A server just made from \"Add a Server\"" });
  } finally {
    await stop(landed.shell);
    removeHome(landed.home);
  }
}

// The signed-in client needs a network to see (lib.mjs, seeANetwork).
const closeNetwork = seeANetwork();
const windowManager = await startWindowManager();
// The built client calls the platform at its built-in address.
const platform = await startPlatform(8787);
try {
  mkdirSync(out, { recursive: true });
  for (const mode of modes) {
    for (const page of pages) await shootPage(mode, page);
    for (const [path, listed] of signedInPages) {
      const { stored, serverId } = await signedInWorld();
      await shootPage(mode, [path(serverId), listed], stored);
    }
  }
  for (const [n, mode] of modes.entries()) await shootCreatedServer(mode, n);
} finally {
  platform.kill("SIGTERM");
  windowManager.kill();
  closeNetwork();
}
