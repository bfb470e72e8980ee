import { beforeEach, describe, expect, it } from 'vitest';
import { addTab, closeTab, followPath, loadTabs, openTabFor, readStoredTabs, resetTabs, tabRoute, tabState, TABS_KEY } from './tabStore';

const ids = () => tabState.tabs.map((tab) => tab.targetId);
const active = () => tabState.tabs.find((tab) => tab.id === tabState.activeTabId)?.targetId ?? null;

beforeEach(() => {
  localStorage.clear();
  resetTabs();
});

describe('closing tabs', () => {
  it.each([
    { close: 'b', expected: 'c' },
    { close: 'c', expected: 'b' },
  ])('closing the active $close of three activates $expected', ({ close, expected }) => {
    const made = Object.fromEntries(['a', 'b', 'c'].map((id) => [id, addTab('server', id)]));
    tabState.activeTabId = made[close]!;
    closeTab(made[close]!);
    expect(active()).toBe(expected);
  });

  it('closing the only tab leaves none active; closing an inactive one keeps the active', () => {
    const a = addTab('server', 'a');
    const b = addTab('server', 'b');
    closeTab(a);
    expect(active()).toBe('b');
    closeTab(b);
    expect(tabState.activeTabId).toBeNull();
  });
});

describe('following navigation', () => {
  it('reuses one unpinned DM tab for DMs opened by navigation; a dropped DM gets its own', () => {
    followPath('/dm/u1');
    followPath('/dm/u2');
    expect(ids()).toEqual(['u2']);
    expect(openTabFor('dm', 'u3')).toBe('/dm/u3');
    expect(tabState.tabs.map((tab) => [tab.targetId, tab.pinned ?? false])).toEqual([
      ['u2', false],
      ['u3', true],
    ]);
    followPath('/dm/u4');
    expect(ids()).toEqual(['u4', 'u3']);
  });

  it('records the channel in the server tab and leaves no tab active elsewhere', () => {
    followPath('/servers/s1/channels/c1');
    followPath('/servers/s2');
    followPath('/servers/s1/channels/c2');
    expect(ids()).toEqual(['s1', 's2']);
    expect(tabRoute(tabState.tabs[0]!)).toBe('/servers/s1/channels/c2');
    expect(active()).toBe('s1');
    followPath('/settings');
    expect(tabState.activeTabId).toBeNull();
  });

  it('an existing tab opens at its route when dropped again', () => {
    followPath('/servers/s1/channels/c1');
    followPath('/dashboard');
    expect(openTabFor('server', 's1')).toBe('/servers/s1/channels/c1');
    expect(openTabFor('server', 's9')).toBe('/servers/s9');
  });

  it('ignores ids that are not plain ids', () => {
    followPath('/servers/a%2Fb');
    followPath('/dm/..');
    expect(tabState.tabs).toEqual([]);
  });
});

describe('storage', () => {
  it('survives a reload', () => {
    addTab('server', 's1', { channelId: 'c1' });
    const stored = JSON.parse(localStorage.getItem(TABS_KEY)!);
    expect(stored.version).toBe(2);
    tabState.tabs = [];
    loadTabs();
    expect(tabState.tabs.map(tabRoute)).toEqual(['/servers/s1/channels/c1']);
  });

  it('migrates tabs of the older version and drops what it cannot read', () => {
    const old = {
      version: 1,
      state: { tabs: [{ id: 't1', serverId: 's1', channelId: 'c1' }, { id: 't2' }, { id: 't3', serverId: '../x' }], activeTabId: 't1' },
    };
    expect(readStoredTabs(old)).toEqual({ tabs: [{ id: 't1', kind: 'server', targetId: 's1', channelId: 'c1' }], activeTabId: 't1' });
    expect(readStoredTabs('garbage')).toEqual({ tabs: [], activeTabId: null });
  });
});
