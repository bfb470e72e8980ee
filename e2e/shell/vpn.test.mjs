// The VPN page in the real shell with the fake pkexec and wg-quick (shell/tests/tunnel_tools):
// connecting from the page hands the tunnel tool the checked configuration, disconnecting takes
// it away. Nothing reaches into the page, so the suite presses the page's main button at its place
// and reads the rail's VPN button, which is filled with the success colour only while connected.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import { launch, mainWindowAt1280, pixelAt, profileWith, removeHome, seeANetwork, signedInAccount, startPlatform, startWindowManager, stop, until, x } from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const vpnHostBinary = join(build, "tests", "vornel_vpn_host");
const windowHostBinary = join(build, "tests", "vornel_window_host");

// At 1280×800 in the shell: the page's main button and the rail's VPN button, and their fills.
const MAIN_BUTTON = [339, 331];
const RAIL_VPN = [24, 140];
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
