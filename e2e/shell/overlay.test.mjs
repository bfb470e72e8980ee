// The overlay window in the real shell: placement, stacking, task bar, click-through, and the real
// overlay page rendering a call state that the main window sends through the bridge.
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import {
  geometry,
  launch,
  removeHome,
  scratchHome,
  settle,
  startDriver,
  startWindowManager,
  stop,
  until,
  windowsByTitle,
  x,
} from "./lib.mjs";

const build = process.env.VORNEL_BUILD;
const hostBinary = join(build, "tests", "vornel_overlay_host");
const MARGIN = 20;

function screen() {
  const info = x("xwininfo", ["-root"]);
  return { width: Number(/Width: (\d+)/.exec(info)[1]), height: Number(/Height: (\d+)/.exec(info)[1]) };
}

function corner(position, { width, height }) {
  const s = screen();
  const right = s.width - width - MARGIN;
  const bottom = s.height - height - MARGIN;
  return {
    "top-left": { x: MARGIN, y: MARGIN },
    "top-right": { x: right, y: MARGIN },
    "bottom-left": { x: MARGIN, y: bottom },
    "bottom-right": { x: right, y: bottom },
  }[position];
}

// The window manager's frame around a client window.
function frameOf(id) {
  return Number(/Parent window id: (0x[0-9a-f]+)/.exec(x("xwininfo", ["-tree", "-id", id]))?.[1]);
}

// Whether the top-level window under the pointer at a point is the overlay (its frame or itself).
function overlayTakesPointerAt(px, py) {
  x("xdotool", ["mousemove", String(px), String(py)]);
  const under = Number(/WINDOW=(\d+)/.exec(x("xdotool", ["getmouselocation", "--shell"]))?.[1]);
  return under === Number(overlayId) || under === frameOf(overlayId);
}

let windowManager;
let driver;
let shell;
let home;
let overlayId;
let mainId;

before(async () => {
  windowManager = await startWindowManager();
  driver = await startDriver();
  home = scratchHome();
  shell = launch(hostBinary, home, { VORNEL_OVERLAY_DRIVER_QUERY: `driver=${driver.port}` });
  [overlayId, mainId] = await until("both windows", () => {
    const overlay = windowsByTitle("Vornel Overlay")[0];
    const main = windowsByTitle("Vornel")[0];
    return overlay && main?.mapped ? [overlay.id, main.id] : undefined;
  });
  // The first answered call shows the main page is driving.
  assert.deepEqual(await driver.call("hide_overlay"), { ok: true, value: null });
});

after(async () => {
  if (shell) await stop(shell);
  driver?.close();
  windowManager?.kill();
  if (home) removeHome(home);
});

test("show_overlay puts the window into each corner of the screen", async () => {
  for (const position of ["top-left", "top-right", "bottom-left", "bottom-right"]) {
    assert.deepEqual(await driver.call("show_overlay", { position }), { ok: true, value: null });
    const want = corner(position, geometry(overlayId));
    const seen = await settle(
      () => geometry(overlayId),
      (g) => g.mapped && g.x === want.x && g.y === want.y,
    );
    assert.deepEqual({ x: seen.x, y: seen.y, mapped: seen.mapped }, { ...want, mapped: true }, position);
  }
  assert.match(shell.output, /\[Overlay\] Setting position to \(\d+, \d+\)/);
});

test("the overlay stays above main and out of the task bar", async () => {
  await driver.call("show_overlay", {});
  x("xdotool", ["windowactivate", "--sync", mainId]);
  const state = x("xprop", ["-id", overlayId, "_NET_WM_STATE"]);
  assert.match(state, /_NET_WM_STATE_ABOVE/);
  assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
  const stacking = await settle(
    () => x("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]).match(/0x[0-9a-f]+/g) ?? [],
    (ids) => ids.map(Number).indexOf(Number(overlayId)) > ids.map(Number).indexOf(Number(mainId)),
  );
  const order = stacking.map(Number);
  assert.ok(order.indexOf(Number(mainId)) >= 0, "main is managed");
  assert.ok(order.indexOf(Number(overlayId)) > order.indexOf(Number(mainId)), `stacking ${stacking}`);
});

test("click-through lets the pointer reach what lies below the overlay", async () => {
  await driver.call("show_overlay", { position: "top-left" });
  const g = await settle(() => geometry(overlayId), (v) => v.mapped && v.x === MARGIN);
  const [cx, cy] = [g.x + Math.floor(g.width / 2), g.y + Math.floor(g.height / 2)];
  assert.deepEqual(await driver.call("set_overlay_clickthrough", { ignore: false }), { ok: true, value: null });
  assert.equal(await settle(() => overlayTakesPointerAt(cx, cy), (taken) => taken), true);
  assert.deepEqual(await driver.call("set_overlay_clickthrough", { ignore: true }), { ok: true, value: null });
  assert.equal(await settle(() => overlayTakesPointerAt(cx, cy), (taken) => !taken), false);
});

test("the overlay page shows the call state main sends, sized to its card in its corner", async () => {
  await driver.call("show_overlay", { position: "top-right" });
  const before = await settle(() => geometry(overlayId), (g) => g.mapped && g.y === MARGIN);
  const callState = {
    isInCall: true,
    channelName: "Raid Night",
    callType: "server_channel",
    participants: [
      { identity: "alice", userName: "Alice", isMuted: true },
      { identity: "bob", userName: "Bob" },
    ],
  };
  assert.deepEqual(await driver.call("plugin:event|emit", { event: "overlay://call-state", payload: callState }), {
    ok: true,
    value: null,
  });
  // The card is 240 px wide; the page sizes the window to it and puts it back in its corner.
  const seen = await settle(
    () => geometry(overlayId),
    (g) => g.width === 252 && g.x === screen().width - 252 - MARGIN && g.y === MARGIN,
  );
  assert.equal(seen.width, 252);
  assert.ok(seen.height < before.height && seen.height > 100, `height ${seen.height}`);
  assert.deepEqual({ x: seen.x, y: seen.y }, { x: screen().width - 252 - MARGIN, y: MARGIN });
  // A card takes the pointer again.
  assert.equal(await settle(() => overlayTakesPointerAt(seen.x + 60, seen.y + 40), (taken) => taken), true);
});
