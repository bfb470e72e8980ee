import { snapshot } from 'valtio';
import { beforeEach, describe, expect, it } from 'vitest';
import { getPresence, onlineChanged, presenceProc, presenceState, resetPresence, setPresenceBatch, updatePresence } from './state';

const ctx = { userId: 'me', queryClient: null };

describe('presence map', () => {
  beforeEach(resetPresence);

  it('merges updates and batches, replacing only the entries they name', () => {
    updatePresence('u1', { isOnline: true, statusType: 'dnd' });
    updatePresence('u3', { isOnline: true });
    const [first, other] = [getPresence('u1'), getPresence('u3')];
    const seen = snapshot(presenceState).presenceMap;
    setPresenceBatch([{ userId: 'u1', statusText: 'away' }, { userId: 'u2', isOnline: true }, { isOnline: true }]);
    expect(first).toEqual({ isOnline: true, statusType: 'dnd' });
    expect(getPresence('u3')).toBe(other);
    // Views read snapshots: a new one after a change, with the untouched entries as they were.
    const next = snapshot(presenceState).presenceMap;
    expect(next).not.toBe(seen);
    expect(next.u3).toBe(seen.u3);
    expect(getPresence('u1')).toEqual({ userId: 'u1', isOnline: true, statusType: 'dnd', statusText: 'away' });
    expect(getPresence('u2').isOnline).toBe(true);
    expect(getPresence('nobody')).toEqual({ isOnline: false });
    updatePresence('', { isOnline: true });
    expect(Object.keys(presenceState.presenceMap)).toEqual(['u1', 'u3', 'u2']);
  });

  it.each([
    ['without activity fields ends them all', { isOnline: false }, null],
    ['with an activity name keeps it', { isOnline: false, activityName: 'Chess' }, 'Chess'],
  ])('going offline %s', (_, update, name) => {
    updatePresence('u1', { isOnline: true, activityName: 'Go', activityType: 'playing' });
    presenceProc.PRESENCE_UPDATE!({ userId: 'u1', ...update }, ctx);
    expect(getPresence('u1')).toMatchObject({ isOnline: false, activityName: name, activityType: null, activityAppId: null });
  });

  it('ignores an update without a user', () => {
    presenceProc.PRESENCE_UPDATE!({ isOnline: true }, ctx);
    presenceProc.PRESENCE_UPDATE!('junk', ctx);
    expect(presenceState.presenceMap).toEqual({});
  });
});

describe('online changes for the member list', () => {
  beforeEach(resetPresence);

  it('tells whether the update just processed moved the user', () => {
    presenceProc.PRESENCE_UPDATE!({ userId: 'u1', isOnline: true }, ctx);
    expect(onlineChanged('u1', true)).toBe(true);
    presenceProc.PRESENCE_UPDATE!({ userId: 'u1', isOnline: true, statusType: 'idle' }, ctx);
    expect(onlineChanged('u1', true)).toBe(false);
    expect(onlineChanged('u2', true)).toBe(false);
    presenceProc.PRESENCE_UPDATE!({ userId: 'u1', isOnline: false }, ctx);
    expect(onlineChanged('u1', false)).toBe(true);
  });
});
