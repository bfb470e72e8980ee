import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { expect, test } from '../lib/fixtures';

test('the fake bridge installed by addInitScript answers as the shell bridge does', async ({ page }) => {
  await page.addInitScript(installFakeBridge, { replies: { get_version: { value: '0.1.0' } } });
  await page.goto('/');
  // The page's title bar asks for the window's state and listens to its resizes once, at mount.
  await page.waitForFunction(() =>
    window.__FAKE_BRIDGE__!.calls.some((call) => (call.args as { event?: string } | undefined)?.event === 'window://resize'),
  );

  const seen = await page.evaluate(async () => {
    const shell = window.__DESKTOP_BRIDGE__!;
    // Only this test's calls count.
    const before = window.__FAKE_BRIDGE__!.calls.length;
    const events: unknown[] = [];
    const handler = shell.registerCallback((data) => events.push(data));
    await shell.invoke('plugin:event|listen', { event: 'deep-link', handler });
    window.__FAKE_BRIDGE__!.emitEvent('deep-link', 'vornel://invite/abc');
    return {
      frozen: Object.isFrozen(shell),
      members: Object.keys(shell).sort(),
      version: await shell.invoke('get_version'),
      missing: await shell.invoke('no_such_command').catch((error: unknown) => error),
      events,
      handler,
      // The page's own start-up calls (the VPN recovery, the launch's links) may land in between.
      calls: window.__FAKE_BRIDGE__!.calls
        .slice(before)
        .map((call) => call.cmd)
        .filter(
          (cmd) => !cmd.startsWith('vpn_') && !cmd.startsWith('plugin:window|') && cmd !== 'plugin:deep-link|get_current',
        ),
    };
  });

  expect(seen).toEqual({
    handler: seen.handler,
    frozen: true,
    members: ['invoke', 'registerCallback', 'unregisterCallback'],
    version: '0.1.0',
    missing: 'Command no_such_command not found',
    events: [{ event: 'deep-link', id: seen.handler, payload: 'vornel://invite/abc' }],
    calls: ['plugin:event|listen', 'get_version', 'no_such_command'],
  });
});
