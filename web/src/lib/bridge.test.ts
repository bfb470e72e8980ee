import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DesktopBridge } from './bridge';
import {
  loadWithBridge,
  loadWithFakeBridge,
  loadWithoutBridge,
  removeBridge,
} from './testing/bridgeHarness';

afterEach(() => {
  vi.unstubAllGlobals();
  removeBridge();
});

function rejectingBridge(reason: () => unknown): DesktopBridge {
  return {
    invoke: async () => {
      throw reason();
    },
    registerCallback: () => 1,
    unregisterCallback: () => {},
  };
}

describe('isDesktopShell', () => {
  it.each([
    {
      where: 'the shell injected the bridge',
      load: async () => (await loadWithFakeBridge()).bridge,
      expected: true,
    },
    { where: 'a plain browser page', load: loadWithoutBridge, expected: false },
    {
      where: 'there is no window at all',
      load: async () => {
        vi.stubGlobal('window', undefined);
        vi.resetModules();
        return import('./bridge');
      },
      expected: false,
    },
  ])('is $expected in $where', async ({ load, expected }) => {
    expect((await load()).isDesktopShell).toBe(expected);
  });
});

describe('invoke', () => {
  it('resolves with the command value and passes the arguments through', async () => {
    const { bridge, fake } = await loadWithFakeBridge({
      replies: { get_settings: { value: { theme: 'dark', zoom: 1.25 } } },
    });
    await expect(bridge.invoke('get_settings', { scope: 'all' })).resolves.toEqual({
      theme: 'dark',
      zoom: 1.25,
    });
    expect(fake.calls).toEqual([{ cmd: 'get_settings', args: { scope: 'all' } }]);
  });

  it.each([
    ['a canned error text', 'hide_overlay', 'Window overlay is hidden'],
    ['an unknown command', 'no_such_command', 'Command no_such_command not found'],
    ['a command named like an Object method', 'toString', 'Command toString not found'],
  ])('rejects with the shell text for %s', async (_, cmd, text) => {
    const { bridge } = await loadWithFakeBridge({
      replies: { hide_overlay: { error: 'Window overlay is hidden' } },
    });
    await expect(bridge.invoke(cmd)).rejects.toBe(text);
  });

  const circular: Record<string, unknown> = {};
  circular.self = circular;

  it.each([
    ['a string', () => 'disk full', 'disk full'],
    ['an Error', () => new TypeError('bad argument'), 'bad argument'],
    ['an object', () => ({ code: 7, reason: 'busy' }), '{"code":7,"reason":"busy"}'],
    ['a number', () => 42, '42'],
    ['null', () => null, 'null'],
    ['undefined', () => undefined, 'undefined'],
    ['an object JSON cannot encode', () => circular, '[object Object]'],
  ])('turns %s into a plain string', async (_, reason, text) => {
    const bridge = await loadWithBridge(rejectingBridge(reason));
    await expect(bridge.invoke('anything')).rejects.toBe(text);
  });

  it('turns a synchronous throw of the bridge into a rejection', async () => {
    const bridge = await loadWithBridge({
      invoke: () => {
        throw new Error('bridge torn down');
      },
      registerCallback: () => 1,
      unregisterCallback: () => {},
    });
    await expect(bridge.invoke('anything')).rejects.toBe('bridge torn down');
  });
});

describe('listen', () => {
  it('delivers events until unlistened, and unlistening twice is harmless', async () => {
    const { bridge, fake } = await loadWithFakeBridge();
    const seen: unknown[] = [];
    const unlisten = await bridge.listen<{ url: string }>('deep-link', (e) => seen.push(e));
    const [registered] = fake.callbackIds();

    fake.emitEvent('deep-link', { url: 'vornel://invite/abc' });
    fake.emitEvent('other-event', { url: 'ignored' });
    await unlisten();
    await unlisten();
    fake.emitEvent('deep-link', { url: 'vornel://too-late' });

    expect(seen).toEqual([
      { event: 'deep-link', id: registered, payload: { url: 'vornel://invite/abc' } },
    ]);
    expect(fake.calls).toEqual([
      { cmd: 'plugin:event|listen', args: { event: 'deep-link', handler: registered } },
      { cmd: 'plugin:event|unlisten', args: { event: 'deep-link', eventId: registered } },
    ]);
    expect(fake.callbackIds()).toEqual([]);
  });

  it('unregisters its callback and passes the error on when the shell refuses', async () => {
    const { bridge, fake } = await loadWithFakeBridge({
      replies: { 'plugin:event|listen': { error: 'event listening is not allowed' } },
    });
    await expect(bridge.listen('tray-click', () => {})).rejects.toBe(
      'event listening is not allowed',
    );
    expect(fake.callbackIds()).toEqual([]);
  });

  it('unregisters its callback even when the shell refuses to unlisten', async () => {
    const { bridge, fake } = await loadWithFakeBridge({
      replies: { 'plugin:event|unlisten': { error: 'window is closing' } },
    });
    const unlisten = await bridge.listen('tray-click', () => {});
    await expect(unlisten()).rejects.toBe('window is closing');
    expect(fake.callbackIds()).toEqual([]);
  });
});

describe('emit', () => {
  it.each([
    ['with a payload', { volume: 0.5 }, { event: 'settings/changed', payload: { volume: 0.5 } }],
    ['without a payload', undefined, { event: 'settings/changed' }],
  ])('sends the event %s and reaches this page too', async (_, payload, args) => {
    const { bridge, fake } = await loadWithFakeBridge();
    const seen: unknown[] = [];
    await bridge.listen('settings/changed', (e) => seen.push(e.payload));

    await expect(bridge.emit('settings/changed', payload)).resolves.toBeUndefined();

    expect(fake.calls.at(-1)).toEqual({ cmd: 'plugin:event|emit', args });
    expect(seen).toEqual([payload]);
  });

  it.each([
    ['main', 'main', true],
    ['overlay', 'main', false],
    ['overlay', 'overlay', true],
  ] as const)('emit_to %s reaches a page of window %s: %s', async (target, self, reached) => {
    const { bridge } = await loadWithFakeBridge({ window: self });
    const seen: unknown[] = [];
    await bridge.listen('overlay:state', (e) => seen.push(e.payload));

    await bridge.invoke('plugin:event|emit_to', { target, event: 'overlay:state', payload: 1 });

    expect(seen).toEqual(reached ? [1] : []);
  });
});

describe('event names', () => {
  it.each(['', 'has space', 'dot.ted', 'ümlaut', 'line\nbreak', 'semi;colon'])(
    'refuses %j before anything reaches the shell',
    async (name) => {
      const { bridge, fake } = await loadWithFakeBridge();
      const refusal = `Invalid event name "${name}": use only letters, digits, "-", "/", ":" and "_"`;

      await expect(bridge.listen(name, () => {})).rejects.toBe(refusal);
      await expect(bridge.emit(name)).rejects.toBe(refusal);

      expect(fake.calls).toEqual([]);
      expect(fake.callbackIds()).toEqual([]);
    },
  );

  it('accepts every allowed character', async () => {
    const { bridge, fake } = await loadWithFakeBridge();
    await bridge.emit('Az09-/:_');
    expect(fake.calls).toEqual([{ cmd: 'plugin:event|emit', args: { event: 'Az09-/:_' } }]);
  });
});

describe('outside the shell', () => {
  it.each([
    ['invoke', (b: typeof import('./bridge')) => b.invoke('get_settings')],
    ['listen', (b: typeof import('./bridge')) => b.listen('deep-link', () => {})],
    ['emit', (b: typeof import('./bridge')) => b.emit('deep-link')],
  ])('%s rejects with a plain text', async (_, call) => {
    const bridge = await loadWithoutBridge();
    await expect(call(bridge)).rejects.toBe('Desktop bridge unavailable');
  });
});
