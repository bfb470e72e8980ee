import { installFakeBridge } from '../../web/src/lib/testing/fakeBridge';
import { expect, test } from '../lib/fixtures';

test('the fake bridge installed by addInitScript answers as the shell bridge does', async ({ page }) => {
  await page.addInitScript(installFakeBridge, { replies: { get_version: { value: '0.1.0' } } });
  await page.goto('/');

  const seen = await page.evaluate(async () => {
    const shell = window.__DESKTOP_BRIDGE__!;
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
      // The root view asks for the launch's links by itself, at a moment of its own.
      calls: window.__FAKE_BRIDGE__!.calls.map((call) => call.cmd).filter((cmd) => cmd !== 'plugin:deep-link|get_current'),
    };
  });

  expect(seen).toEqual({
    frozen: true,
    members: ['invoke', 'registerCallback', 'unregisterCallback'],
    version: '0.1.0',
    missing: 'Command no_such_command not found',
    events: [{ event: 'deep-link', id: 1, payload: 'vornel://invite/abc' }],
    calls: ['plugin:event|listen', 'get_version', 'no_such_command'],
  });
});
