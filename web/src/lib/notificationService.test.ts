import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadWithFakeBridge, removeBridge } from './testing/bridgeHarness';
import type { FakeBridgeOptions } from './testing/fakeBridge';

type Service = typeof import('./notificationService');

const DENIED = 'vornel-notif-denied';

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.unstubAllGlobals();
  removeBridge();
});

describe('inside the shell', () => {
  async function inShell(granted: boolean | { error: string }, extra: FakeBridgeOptions['replies'] = {}) {
    const answer = typeof granted === 'boolean' ? { value: granted } : granted;
    const { fake } = await loadWithFakeBridge({
      replies: {
        'plugin:notification|is_permission_granted': answer,
        'plugin:notification|request_permission': { value: 'denied' },
        'plugin:notification|notify': { value: null },
        ...extra,
      },
    });
    const service: Service = await import('./notificationService');
    return { service, sent: () => fake.calls.filter((call) => call.cmd === 'plugin:notification|notify').map((call) => call.args) };
  }

  it('answers granted where the shell does, and forgets an earlier refusal', async () => {
    localStorage.setItem(DENIED, 'true');
    const { service } = await inShell(true);
    expect(await service.getPermissionStatus()).toBe('granted');
    expect(localStorage.getItem(DENIED)).toBeNull();
    expect(await service.isPermissionGranted()).toBe(true);
    expect(await service.requestPermission()).toBe('granted');
  });

  it('remembers a refusal, since the shell cannot tell it from a question not asked', async () => {
    const { service } = await inShell(false);
    expect(await service.getPermissionStatus()).toBe('default');
    expect(await service.requestPermission()).toBe('denied');
    expect(localStorage.getItem(DENIED)).toBe('true');
    expect(await service.getPermissionStatus()).toBe('denied');
  });

  it('shows the title and body only: no icon, tag or click action reaches the shell', async () => {
    const { service, sent } = await inShell(true);
    const onClick = vi.fn();
    await service.sendNotification({ title: 'Ana', body: 'hi <b>there</b>', icon: 'https://x/y.png', tag: 't', onClick });
    await service.sendNotification({ title: 'Bo' });
    expect(sent()).toEqual([{ options: { title: 'Ana', body: 'hi <b>there</b>' } }, { options: { title: 'Bo', body: '' } }]);
    expect(onClick).not.toHaveBeenCalled();
  });

  it('sends nothing without the permission', async () => {
    const { service, sent } = await inShell(false);
    await service.sendNotification({ title: 'Ana', body: 'hi' });
    expect(sent()).toEqual([]);
  });

  it('a failing notify is caught and logged, like a failing browser notification', async () => {
    const { service } = await inShell(true, { 'plugin:notification|notify': { error: 'Failed to show a notification: no notification server' } });
    await expect(service.sendNotification({ title: 'Ana', body: 'hi' })).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('[NotificationService]'), 'Failed to send notification:', 'Failed to show a notification: no notification server');
  });

  it('a failing permission query reads as not granted', async () => {
    const { service, sent } = await inShell({ error: 'gone' });
    expect(await service.getPermissionStatus()).toBe('default');
    await service.sendNotification({ title: 'Ana' });
    expect(sent()).toEqual([]);
  });

  it.each([
    { answer: { value: true }, opened: true },
    { answer: { value: false }, opened: false },
    { answer: { error: 'no settings app' }, opened: false },
  ])('openNotificationSettings answers $opened for $answer', async ({ answer, opened }) => {
    const { service } = await inShell(true, { open_notification_settings: answer });
    expect(await service.openNotificationSettings()).toBe(opened);
  });
});

describe('in a browser', () => {
  class FakeNotification {
    static permission: NotificationPermission = 'default';
    static requestPermission = vi.fn(async () => 'granted' as NotificationPermission);
    static made: FakeNotification[] = [];
    onclick: (() => void) | null = null;
    close = vi.fn();
    constructor(
      public title: string,
      public options: NotificationOptions,
    ) {
      FakeNotification.made.push(this);
    }
  }

  async function inBrowser(permission: NotificationPermission | null): Promise<Service> {
    removeBridge();
    vi.resetModules();
    FakeNotification.made = [];
    FakeNotification.requestPermission.mockClear();
    FakeNotification.permission = permission ?? 'default';
    vi.stubGlobal('Notification', permission === null ? undefined : FakeNotification);
    return import('./notificationService');
  }

  it.each([
    { permission: 'granted' as const, status: 'granted', asks: false, answer: 'granted' },
    { permission: 'denied' as const, status: 'denied', asks: false, answer: 'denied' },
    { permission: 'default' as const, status: 'default', asks: true, answer: 'granted' },
    { permission: null, status: 'unknown', asks: false, answer: 'denied' },
  ])('permission $permission reads $status; a request answers $answer', async ({ permission, status, asks, answer }) => {
    const service = await inBrowser(permission);
    expect(await service.getPermissionStatus()).toBe(status);
    expect(await service.requestPermission()).toBe(answer);
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(asks ? 1 : 0);
  });

  it('shows a notification with the fallbacks, and a click focuses, calls back and closes', async () => {
    const service = await inBrowser('granted');
    const onClick = vi.fn();
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => {});
    await service.sendNotification({ body: 'hi', tag: 'dm-1', onClick });
    await service.sendNotification({ title: 'Ana', icon: '/a.png' });
    expect(FakeNotification.made.map((n) => [n.title, n.options])).toEqual([
      ['Vornel', { body: 'hi', icon: '/favicon.ico', tag: 'dm-1' }],
      ['Ana', { body: '', icon: '/a.png' }],
    ]);
    const first = FakeNotification.made[0]!;
    first.onclick?.();
    expect([focus.mock.calls.length, onClick.mock.calls.length, first.close.mock.calls.length]).toEqual([1, 1, 1]);
  });

  it('a constructor that throws is logged, not thrown', async () => {
    const service = await inBrowser('granted');
    vi.stubGlobal(
      'Notification',
      Object.assign(
        function Throwing() {
          throw new TypeError('Illegal constructor');
        },
        { permission: 'granted' },
      ),
    );
    await expect(service.sendNotification({ title: 'Ana' })).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('[NotificationService]'), 'Failed to send notification:', expect.objectContaining({ message: 'Illegal constructor' }));
  });

  it('opening the notification settings answers false and calls nothing', async () => {
    const service = await inBrowser('granted');
    expect(await service.openNotificationSettings()).toBe(false);
  });
});
