import { describe, expect, it } from 'vitest';
import { initials, mergeMediaState, participantName, participantView } from './feed';

const noSpeakers = { activeSpeakers: [], activeSpeakerNames: [], dominantSpeaker: null };

describe('participant names and initials', () => {
  it.each([
    { entry: {}, name: 'Unknown', letters: 'U' },
    { entry: { identity: 'ident-7' }, name: 'ident-7', letters: 'I' },
    { entry: { userId: '', id: 'u9' }, name: 'u9', letters: 'U' },
    { entry: { name: 'grace  hopper', username: 'gh' }, name: 'grace  hopper', letters: 'GH' },
    { entry: { userName: 'Ada King Lovelace', name: 'x' }, name: 'Ada King Lovelace', letters: 'AK' },
    { entry: { username: 'émile' }, name: 'émile', letters: 'É' },
  ])('$name', ({ entry, name, letters }) => {
    expect(participantName(entry)).toBe(name);
    expect(initials(participantName(entry))).toBe(letters);
  });

  it('shows "?" for a name with no letters', () => {
    expect(initials('   ')).toBe('?');
  });
});

describe('media states', () => {
  it('merges flags per identity without clearing another kind', () => {
    let states = mergeMediaState({}, { identity: 'a', isMuted: true });
    states = mergeMediaState(states, { identity: 'a', isCameraOn: true });
    states = mergeMediaState(states, { identity: 'a', isMuted: false });
    expect(states).toEqual({ a: { isMuted: false, isCameraOn: true } });
  });

  it('ignores an update without an identity', () => {
    const states = { a: { isMuted: true } };
    expect(mergeMediaState(states, { isMuted: false } as never)).toBe(states);
  });

  it('wins over the participant entry while it holds the flag', () => {
    const entry = { identity: 'a', isMuted: true, isScreenSharing: true, isDeafened: true };
    const view = participantView(entry, noSpeakers, { a: { isMuted: false } });
    expect(view).toMatchObject({ isMuted: false, isScreenSharing: true, isDeafened: true, isCameraOn: false });
  });
});

describe('speaking', () => {
  it.each([
    { speakers: { activeSpeakers: ['a'] }, speaking: true },
    { speakers: { activeSpeakers: ['Ann'] }, speaking: true },
    { speakers: { activeSpeakerNames: ['Ann'] }, speaking: true },
    { speakers: { activeSpeakerNames: ['a'] }, speaking: true },
    { speakers: { activeSpeakers: ['b'], activeSpeakerNames: ['Bo'] }, speaking: false },
  ])('$speakers → $speaking', ({ speakers, speaking }) => {
    const all = { ...noSpeakers, ...speakers };
    expect(participantView({ identity: 'a', userName: 'Ann' }, all, {}).speaking).toBe(speaking);
  });
});
