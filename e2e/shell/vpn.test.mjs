// The VPN page in the real shell with the fake pkexec and wg-quick (shell/tests/tunnel_tools):
// connecting from the page hands the tunnel tool the checked configuration, disconnecting takes
// it away. Then, as root, a real tunnel between two network namespaces the test makes: the page
// measures and connects to a gateway that is a userspace WireGuard peer in the other namespace. Nothing reaches into the page, so the suite presses the page's main button at its place
// and reads the rail's VPN button, which is filled with the success colour only while connected.
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { launch, mainWindowAt1280, pixelAt, profileWith, removeHome, seeANetwork, signedInAccount, startPlatform, startWindowManager, stop, until, x } from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const vpnHostBinary = join(build, "tests", "vornel_vpn_host");
const windowHostBinary = join(build, "tests", "vornel_window_host");

// At 1280×800 in the shell: the page's main button, the rail's VPN button and the first region's
// latency, and their fills.
const MAIN_BUTTON = [339, 331];
const RAIL_VPN = [24, 140];
const FIRST_LATENCY = { x: 1040, y: 228, width: 50, height: 20 };
const CONNECTED_FILL = "23A559";
const IDLE_MAIN_FILL = "4E5058";

let windowManager;
before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

async function control(platform, path, body) {
  const response = await fetch(`${platform.url}/__control/${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`control ${path}: ${response.status} ${await response.text()}`);
}

const peers = async (platform) => (await (await fetch(`${platform.url}/__control/vpn/peers`)).json()).peers;
// The tunnel tool's up and down calls; the availability check's "--help" calls are left out.
const tunnelCalls = (file) => (existsSync(file) ? readFileSync(file, "utf8").trim().split("\n").filter((line) => /^(up|down) /.test(line)) : []);

test("in the real shell, the VPN page connects with the checked configuration and disconnects", async () => {
  const closeNetwork = seeANetwork();
  const platform = await startPlatform(8787);
  const records = mkdtempSync(join(tmpdir(), "vornel-vpn-tools-"));
  const wgRecord = join(records, "wg");
  const wgRead = join(records, "wg-read");
  let shell;
  let home;
  try {
    await control(platform, "vpn/regions", {
      regions: [{ region: "Loopback", country_code: "DE", flag: "", distance_km: 10, load_pct: 5, gateways: [{ host: "127.0.0.1", port: 51820 }] }],
    });
    const user = await signedInAccount(platform, "shellvpn");
    home = await profileWith(windowHostBinary, { vornel_refresh_token: user.refreshToken, vornel_session_id: user.sessionId });
    shell = launch(vpnHostBinary, home, { FAKE_WG_RECORD: wgRecord, FAKE_WG_READ: wgRead });
    const id = await mainWindowAt1280();
    const shot = join(home, "spot.png");
    // The main button is drawn enabled once the tool answered and a region is there.
    await until("the page ready to connect", () => pixelAt(id, shot, ...MAIN_BUTTON) === IDLE_MAIN_FILL, 30_000);
    x("xdotool", ["windowactivate", "--sync", String(Number(id))]);
    x("xdotool", ["mousemove", "--window", String(Number(id)), ...MAIN_BUTTON.map(String), "click", "1"]);

    await until("the rail's VPN button connected", () => pixelAt(id, shot, ...RAIL_VPN) === CONNECTED_FILL, 20_000);
    const [peer] = await peers(platform);
    assert.equal(peer?.server.region, "Loopback");
    const conf = join(home, "config", "com.vornel.app", "vornel-vpn.conf");
    assert.ok(existsSync(conf), "the tunnel configuration is on disk while connected");
    assert.deepEqual(tunnelCalls(wgRecord), ["up vornel-vpn.conf mode=600 folder=700"]);
    const handed = readFileSync(wgRead, "utf8");
    assert.match(handed, /^\[Interface\]$/m);
    assert.match(handed, new RegExp(`^Address = ${peer.assigned_ip.replace(/\./g, "\\.")}`, "m"));
    assert.match(handed, /^Endpoint = 127\.0\.0\.1:51820$/m);

    x("xdotool", ["mousemove", "--window", String(Number(id)), ...MAIN_BUTTON.map(String), "click", "1"]);
    await until("the tunnel down", () => tunnelCalls(wgRecord).length === 2);
    assert.deepEqual(tunnelCalls(wgRecord), ["up vornel-vpn.conf mode=600 folder=700", "down vornel-vpn.conf mode=600 folder=700"]);
    await until("the configuration removed", () => !existsSync(conf));
    await until("the peer released", async () => (await peers(platform)).length === 0);
    await until("the rail's VPN button idle", () => pixelAt(id, shot, ...RAIL_VPN) !== CONNECTED_FILL);
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    if (shell) await stop(shell);
    if (home) removeHome(home);
    rmSync(records, { recursive: true, force: true });
    platform.kill("SIGTERM");
    await platform.ended;
    closeNetwork();
  }
});

// --- a real tunnel -----------------------------------------------------------------------------

const INNER = "VORNEL_VPN_NETNS_INNER";
const GATEWAY = "192.168.242.1";
const TUNNEL_PEER = "10.66.1.1";

const sh = (args) => execFileSync(args[0], args.slice(1), { encoding: "utf8" }).trim();
const quiet = (args) => spawnSync(args[0], args.slice(1), { stdio: "ignore" }).status === 0;

function whyNoRealTunnel() {
  if (process.getuid?.() !== 0) return "needs root to create network namespaces";
  for (const tool of ["ip", "wg", "wg-quick", "wireguard-go", "ping"]) {
    if (!quiet(["sh", "-c", `command -v ${tool}`])) return `${tool} is not installed`;
  }
  if (!existsSync("/dev/net/tun")) return "no /dev/net/tun for the userspace WireGuard peer";
  return null;
}

// Whether the first region's latency is drawn as a number in the success colour (below 50 ms):
// the dots of a pending measurement and the dash of a failed one are drawn in other colours.
function latencyShownFast(windowId, file) {
  const { x: left, y: top, width, height } = FIRST_LATENCY;
  x("import", ["-window", windowId, "-crop", `${width}x${height}+${left}+${top}`, file]);
  const colours = x("/usr/bin/convert", [file, "-format", "%c", "histogram:info:"]);
  return [...colours.matchAll(/#([0-9A-F]{6})/gi)].some(([, hex]) => {
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
    return g > 150 && g > r + 60 && g > b + 40;
  });
}

const reason = env(INNER) ? null : whyNoRealTunnel();

test("as root, the page measures a gateway in another namespace, connects to it and traffic crosses the tunnel", { skip: reason ?? false }, async () => {
  if (!env(INNER)) return outerNamespaces();
  await innerTunnel();
});

function env(name) {
  return process.env[name] ?? "";
}

// Makes the two namespaces and the peer, then runs this test again inside the first namespace.
async function outerNamespaces() {
  const a = `vornel-pa-${process.pid}`;
  const b = `vornel-pb-${process.pid}`;
  const peerIf = `vp${process.pid % 100000}`;
  const scratch = mkdtempSync(join(tmpdir(), "vornel-vpn-netns-"));
  const made = [];
  try {
    for (const name of [a, b]) {
      if (!quiet(["ip", "netns", "add", name])) return;
      made.push(name);
      sh(["ip", "-n", name, "link", "set", "lo", "up"]);
    }
    sh(["ip", "-n", a, "link", "add", "vpa", "type", "veth", "peer", "name", "vpb", "netns", b]);
    sh(["ip", "-n", a, "addr", "add", "192.168.242.2/24", "dev", "vpa"]);
    sh(["ip", "-n", b, "addr", "add", `${GATEWAY}/24`, "dev", "vpb"]);
    sh(["ip", "-n", a, "link", "set", "vpa", "up"]);
    sh(["ip", "-n", b, "link", "set", "vpb", "up"]);
    // The web view counts itself online only with a default route: one to a neighbour that does
    // not exist, so the peer's tunnel address is reachable only through the tunnel.
    sh(["ip", "-n", a, "route", "add", "default", "via", "192.168.242.9"]);
    const key = sh(["wg", "genkey"]);
    const keyFile = join(scratch, "peer.key");
    writeFileSync(keyFile, `${key}\n`, { mode: 0o600 });
    const publicKey = execFileSync("wg", ["pubkey"], { input: `${key}\n`, encoding: "utf8" }).trim();
    sh(["ip", "netns", "exec", b, "wireguard-go", peerIf]);
    sh(["ip", "netns", "exec", b, "wg", "set", peerIf, "private-key", keyFile, "listen-port", "51820"]);
    sh(["ip", "-n", b, "addr", "add", `${TUNNEL_PEER}/24`, "dev", peerIf]);
    sh(["ip", "-n", b, "link", "set", peerIf, "up"]);
    // The inner run reports on its own, not to this runner.
    const { NODE_TEST_CONTEXT: _context, ...outerEnv } = process.env;
    const inner = spawnSync(
      "ip",
      ["netns", "exec", a, process.execPath, "--test", "--test-name-pattern=as root", import.meta.filename],
      { env: { ...outerEnv, [INNER]: "1", VORNEL_VPN_PEER_NS: b, VORNEL_VPN_PEER_IF: peerIf, VORNEL_VPN_PEER_KEY: publicKey }, encoding: "utf8" },
    );
    assert.equal(inner.status, 0, inner.stdout + inner.stderr);
    assert.match(inner.stdout, /# pass 1/);
  } finally {
    for (const name of made) {
      // A userspace device removes its control socket (shared across namespaces) on SIGTERM.
      const pids = spawnSync("ip", ["netns", "pids", name], { encoding: "utf8" }).stdout.split("\n").filter(Boolean);
      for (const pid of pids) spawnSync("kill", ["-TERM", pid]);
      quiet(["ip", "netns", "del", name]);
    }
    rmSync(scratch, { recursive: true, force: true });
  }
}

async function innerTunnel() {
  const platform = await startPlatform(8787);
  let shell;
  let home;
  try {
    await control(platform, "vpn/regions", {
      regions: [
        {
          region: "Namespace",
          country_code: "DE",
          flag: "",
          distance_km: 1,
          load_pct: 10,
          gateways: [{ host: GATEWAY, port: 51820, publicKey: env("VORNEL_VPN_PEER_KEY") }],
          subnet: "10.66.1",
          allowedIps: [`${TUNNEL_PEER}/32`],
        },
      ],
    });
    const user = await signedInAccount(platform, "shellvpnns");
    home = await profileWith(windowHostBinary, { vornel_refresh_token: user.refreshToken, vornel_session_id: user.sessionId });
    shell = launch(vpnHostBinary, home, { VORNEL_VPN_REAL_TUNNEL: "1" });
    const id = await mainWindowAt1280();
    const shot = join(home, "spot.png");
    await until("the gateway's round trip shown", () => latencyShownFast(id, shot), 30_000);
    await until("the page ready to connect", () => pixelAt(id, shot, ...MAIN_BUTTON) === IDLE_MAIN_FILL, 30_000);
    x("xdotool", ["windowactivate", "--sync", String(Number(id))]);
    x("xdotool", ["mousemove", "--window", String(Number(id)), ...MAIN_BUTTON.map(String), "click", "1"]);
    await until("the rail's VPN button connected", () => pixelAt(id, shot, ...RAIL_VPN) === CONNECTED_FILL, 30_000);

    // The peer learns the device's key from the service, as a real gateway would.
    const [peer] = await (await fetch(`${platform.url}/__control/vpn/peers`)).json().then((body) => body.peers);
    sh(["ip", "netns", "exec", env("VORNEL_VPN_PEER_NS"), "wg", "set", env("VORNEL_VPN_PEER_IF"), "peer", peer.public_key, "allowed-ips", `${peer.assigned_ip}/32`]);
    assert.ok(quiet(["ip", "link", "show", "vornel-vpn"]), "the tunnel's interface is up");
    await until("a ping across the tunnel", () => quiet(["ping", "-c", "1", "-W", "1", TUNNEL_PEER]), 30_000);
    assert.match(sh(["ip", "route", "get", TUNNEL_PEER]), /dev vornel-vpn/);

    x("xdotool", ["mousemove", "--window", String(Number(id)), ...MAIN_BUTTON.map(String), "click", "1"]);
    await until("the tunnel's interface gone", () => !quiet(["ip", "link", "show", "vornel-vpn"]), 20_000);
    assert.ok(!quiet(["ping", "-c", "1", "-W", "1", TUNNEL_PEER]), "no way to the peer without the tunnel");
    assert.equal(shell.exitCode, null, `the shell is still running:\n${shell.output}`);
  } finally {
    if (shell) await stop(shell);
    if (home) removeHome(home);
    platform.kill("SIGTERM");
    await platform.ended;
  }
}
