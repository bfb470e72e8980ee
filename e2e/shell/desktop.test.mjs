// The main window's controls, the tray and notifications in the real shell, driven from the page
// through the bridge the way the title bar and the notification service call them, with the
// suite's own tray host and notification server on the session bus.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import assert from "node:assert/strict";

import {
  clickTrayItem,
  geometry,
  launch,
  removeHome,
  scratchHome,
  settle,
  startDesktopBus,
  startDriver,
  startWindowManager,
  stop,
  until,
  windowsByTitle,
  x,
} from "./lib.mjs";

const hostBinary = join(process.env.VORNEL_BUILD, "tests", "vornel_overlay_host");

let windowManager;
before(async () => {
  windowManager = await startWindowManager();
});
after(() => windowManager?.kill());

// A shell whose main page makes the calls the suite hands it.
async function startShell(home) {
  const driver = await startDriver();
  const shell = launch(hostBinary, home, { VORNEL_OVERLAY_DRIVER_QUERY: `driver=${driver.port}` });
  const mainId = await until("a mapped main window", () => windowsByTitle("Vornel").find((w) => w.mapped)?.id);
  // The first answered call shows the page is driving.
  assert.deepEqual(await driver.call("get_close_to_tray"), { ok: true, value: false });
  return { shell, driver, mainId, call: driver.call };
}

async function endShell({ shell, driver }) {
  await stop(shell);
  driver.close();
}

const netState = (id) => x("xprop", ["-id", id, "_NET_WM_STATE"]);
const iconic = (id) => /window state: Iconic/.test(x("xprop", ["-id", id, "WM_STATE"]));
const answer = (value) => ({ ok: true, value });

// Holds the left button down at a point, lets `begin` start the drag, then moves the pointer
// until the window follows (the window manager takes over only once the drag request reached
// it) and releases. Answers where the window was before and after.
async function drag(windowId, [px, py], begin) {
  const start = geometry(windowId);
  x("xdotool", ["mousemove", String(px), String(py), "mousedown", "1"]);
  await begin();
  let step = 0;
  const end = await settle(
    () => {
      step = Math.min(step + 1, 40);
      x("xdotool", ["mousemove", String(px + step * 5), String(py + step * 3)]);
      return geometry(windowId);
    },
    (g) => g.x > start.x + 50 && g.y > start.y + 30,
  );
  x("xdotool", ["mouseup", "1"]);
  return { start, end };
}

const followed = ({ start, end }) => end.x > start.x + 50 && end.y > start.y + 30;

// The page's answer to a state question, once the window manager has confirmed the change.
async function confirmed(call, question, want) {
  return settle(() => call(`plugin:window|${question}`), (a) => a.ok && a.value === want);
}

test("the page minimises, maximises, fullscreens and drags the frameless main window", async () => {
  const home = scratchHome();
  const run = await startShell(home);
  const { call, mainId } = run;
  try {
    assert.deepEqual(await call("plugin:window|minimize"), answer(null));
    assert.ok(await settle(() => iconic(mainId), Boolean), "main is iconic");
    x("xdotool", ["windowactivate", "--sync", mainId]);
    assert.ok(await settle(() => !iconic(mainId) && geometry(mainId).mapped, Boolean), "main is back");

    const before = geometry(mainId);
    assert.deepEqual(await call("plugin:window|toggle_maximize"), answer(null));
    assert.match(await settle(() => netState(mainId), (s) => /MAXIMIZED_HORZ/.test(s)), /_NET_WM_STATE_MAXIMIZED_VERT/);
    assert.deepEqual(await confirmed(call, "is_maximized", true), answer(true));
    assert.ok(geometry(mainId).width > before.width, "a maximised main is wider");
    assert.deepEqual(await call("plugin:window|toggle_maximize"), answer(null));
    assert.doesNotMatch(await settle(() => netState(mainId), (s) => !/MAXIMIZED/.test(s)), /MAXIMIZED/);
    assert.deepEqual(await confirmed(call, "is_maximized", false), answer(false));

    assert.deepEqual(await call("plugin:window|set_fullscreen", { value: true }), answer(null));
    assert.match(await settle(() => netState(mainId), (s) => /FULLSCREEN/.test(s)), /_NET_WM_STATE_FULLSCREEN/);
    assert.deepEqual(await confirmed(call, "is_fullscreen", true), answer(true));
    assert.deepEqual(await call("plugin:window|set_fullscreen", { value: false }), answer(null));
    assert.doesNotMatch(await settle(() => netState(mainId), (s) => !/FULLSCREEN/.test(s)), /FULLSCREEN/);
    assert.deepEqual(await confirmed(call, "is_fullscreen", false), answer(false));

    // The page asks for the drag while the button is down, as the title bar's drag area does.
    const start = await settle(() => geometry(mainId), (g) => g.mapped && g.width === before.width);
    const dragged = await drag(mainId, [start.x + 600, start.y + 300], async () => {
      assert.deepEqual(await call("plugin:window|start_dragging"), answer(null));
    });
    assert.ok(followed(dragged), `main went from ${JSON.stringify(dragged.start)} to ${JSON.stringify(dragged.end)}`);
  } finally {
    await endShell(run);
    removeHome(home);
  }
});

test("a notification reaches the desktop's server with its body escaped", async () => {
  const bus = await startDesktopBus();
  const home = scratchHome();
  const run = await startShell(home);
  try {
    assert.deepEqual(await run.call("plugin:notification|is_permission_granted"), answer(true));
    const body = `<b>ana</b> & <a href="https://example.test">"you"</a>`;
    assert.deepEqual(await run.call("plugin:notification|notify", { options: { title: "ana & bo", body } }), answer(null));
    const [seen] = await until("the notification", () => (bus.notifications().length ? bus.notifications() : undefined));
    assert.deepEqual(seen, {
      app: "Vornel",
      summary: "ana & bo",
      body: "&lt;b&gt;ana&lt;/b&gt; &amp; &lt;a href=&quot;https://example.test&quot;&gt;&quot;you&quot;&lt;/a&gt;",
    });
  } finally {
    await endShell(run);
    await bus.stop();
    removeHome(home);
  }
});

test("with close-to-tray on, closing hides main, the tray brings it back and its Quit ends with 0", async () => {
  const bus = await startDesktopBus();
  const home = scratchHome();
  const run = await startShell(home);
  const { call, mainId, shell } = run;
  try {
    assert.deepEqual(await call("set_close_to_tray", { enabled: true }), answer(null));
    const item = await until("the tray item", () => bus.items()[0]);
    const settings = join(home, "config", "com.vornel.app", "desktop_settings.json");
    assert.equal(readFileSync(settings, "utf8"), '{\n  "close_to_tray": true,\n  "start_minimized": false\n}');

    for (const [close, line] of [
      ["handle_close_request", "[Desktop] Custom close → hidden to tray"],
      ["plugin:window|close", "[Desktop] Window hidden to tray instead of closing"],
    ]) {
      assert.deepEqual(await call(close), answer(null));
      assert.equal((await settle(() => geometry(mainId), (g) => !g.mapped)).mapped, false, `${close} hides main`);
      assert.ok(shell.output.includes(line), shell.output);
      clickTrayItem(item, "Show Vornel");
      assert.equal((await settle(() => geometry(mainId), (g) => g.mapped)).mapped, true, "Show Vornel brings main back");
    }
    assert.equal(shell.exitCode, null);

    clickTrayItem(item, "Quit");
    assert.equal(await shell.ended, 0);
    assert.match(readFileSync(settings, "utf8"), /"close_to_tray": true/);
  } finally {
    await endShell(run);
    await bus.stop();
    removeHome(home);
  }
});

test("with close-to-tray off, either close ends the program with 0", async () => {
  for (const [close, line] of [
    ["handle_close_request", "[Desktop] Custom close → exiting app"],
    ["plugin:window|close", "[Desktop] Main window closed, exiting app"],
  ]) {
    const home = scratchHome();
    const run = await startShell(home);
    try {
      // The program ends before the page could read an answer.
      run.call(close).catch(() => {});
      assert.equal(await run.shell.ended, 0, close);
      assert.ok(run.shell.output.includes(line), run.shell.output);
    } finally {
      await endShell(run);
      removeHome(home);
    }
  }
});

test("without a tray host close-to-tray is refused, stays off and main keeps closing normally", async () => {
  const bus = await startDesktopBus({ withWatcher: false });
  const home = scratchHome();
  const run = await startShell(home);
  try {
    const refused = await run.call("set_close_to_tray", { enabled: true });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^Couldn't create the tray icon: the desktop shows no tray icons/);
    assert.deepEqual(await run.call("get_close_to_tray"), answer(false));
    const settings = join(home, "config", "com.vornel.app", "desktop_settings.json");
    assert.match(readFileSync(settings, "utf8"), /"close_to_tray": false/);
    run.call("handle_close_request").catch(() => {});
    assert.equal(await run.shell.ended, 0);
  } finally {
    await endShell(run);
    await bus.stop();
    removeHome(home);
  }
});
