import { I18nProvider } from '@lingui/react';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { registerSession } from '../../lib/api/apiFetch';
import type { Presence } from '../../lib/records/types';
import { resetSocialState } from '../social';
import { DmProfilePanel } from './DmProfilePanel';
import { timeSpan } from './profileStyle';
import { PLACEHOLDER } from './recipient';

const HASH = 'c'.repeat(32);
const NOW = Date.parse('2026-05-01T12:00:00Z');
const ago = (minutes: number) => new Date(NOW - minutes * 60_000).toISOString();
let profile: Record<string, unknown>;

beforeAll(activateEnglish);
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
  profile = {};
  resetSocialState();
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  vi.stubGlobal('fetch', async (url: string) => {
    const body = new URL(url).pathname.startsWith('/get_profile') ? { user: { id: 'peer', ...profile } } : { success: true, data: [] };
    return new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  registerSession(null);
});

function show(presence: Partial<Presence>) {
  return render(
    <I18nProvider i18n={i18n}>
      <DmProfilePanel
        peerId="peer"
        recipient={{ ...PLACEHOLDER, id: 'peer', name: 'Peer' }}
        presence={{ isOnline: true, statusType: 'online', ...presence } as Presence}
        status={null}
        onStatus={() => undefined}
      />
    </I18nProvider>,
  );
}

const activity = () => document.querySelector('.dm-panel-activity');

describe('the peer\'s current activity', () => {
  it.each([
    ['no type', 'Playing Chess', undefined],
    ['playing', 'Playing Chess', 'playing'],
    ['streaming', 'Streaming Chess', 'streaming'],
    ['listening', 'Listening to Chess', 'listening'],
    ['watching', 'Watching Chess', 'watching'],
    ['an unknown type', 'Playing Chess', 'coding'],
  ])('%s reads "%s"', (_, line, type) => {
    show({ activityName: 'Chess', activityType: type as Presence['activityType'] });
    expect(activity()?.textContent).toBe(line);
  });

  it.each([
    ['below a minute', ago(0.5), 'Just started'],
    ['below an hour', ago(42), 'for 42m'],
    ['whole hours', ago(120), 'for 2h'],
    ['hours and minutes', ago(125), 'for 2h 5m'],
  ])('shows the time since the start %s', (_, startedAt, text) => {
    show({ activityName: 'Chess', activityStartedAt: startedAt });
    expect(activity()?.textContent).toBe(`Playing Chess ${text}`);
  });

  it.each([
    ['both parts known', '1001', HASH, true],
    ['no hash', '1001', null, false],
    ['no app id', null, HASH, false],
    ['a hash that is not hex', '1001', 'z'.repeat(32), false],
  ])('the game icon only with %s', (_, appId, iconHash, loaded) => {
    show({ activityName: 'Chess', activityAppId: appId, activityIconHash: iconHash });
    const img = activity()?.querySelector('img');
    expect(img?.getAttribute('src') ?? null).toBe(loaded ? `http://127.0.0.1:8787/api/game-icon/1001/${HASH}` : null);
    expect(activity()?.querySelector('[data-generic-icon]') !== null).toBe(!loaded);
  });

  it('a game icon that fails to load falls back to the generic icon', () => {
    show({ activityName: 'Chess', activityAppId: '1001', activityIconHash: HASH });
    fireEvent.error(activity()!.querySelector('img')!);
    expect(activity()?.querySelector('img')).toBeNull();
    expect(activity()?.querySelector('[data-generic-icon]')).not.toBeNull();
  });

  it('shows no activity without a name', () => {
    show({ activityName: null, activityType: 'playing' });
    expect(activity()).toBeNull();
  });
});

describe('recent activity', () => {
  it('lists the first four, with each ended one\'s length and the running one\'s start in words', async () => {
    profile = {
      recentActivities: [
        { name: 'Now', appId: '1', iconHash: HASH, startedAt: ago(5) },
        { name: 'Short', appId: '', iconHash: '', startedAt: ago(30), endedAt: ago(29.5) },
        { name: 'Medium', startedAt: ago(100), endedAt: ago(58) },
        { name: 'Long', startedAt: ago(300), endedAt: ago(180) },
        { name: 'Fifth', startedAt: ago(600), endedAt: ago(500) },
      ],
    };
    show({});
    await waitFor(() => expect(screen.getByText('Recent Activity')).toBeTruthy());
    const rows = [...document.querySelectorAll('.dm-panel-activities li')].map((li) => li.textContent);
    expect(rows).toEqual(['Now5 minutes ago', 'Short< 1m', 'Medium42m', 'Long2h']);
  });

  it.each([
    [ago(61), NOW, { total: 61, hours: 1, minutes: 1 }],
    ['not a date', NOW, null],
    [undefined, NOW, null],
    [ago(-5), NOW, { total: 0, hours: 0, minutes: 0 }],
  ])('timeSpan(%s)', (from, to, span) => expect(timeSpan(from, to)).toEqual(span));
});
