import { render } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { getDefaultAvatar, avatarSeed } from '../lib/defaultAvatar';
import { draggedWidth, storedWidth } from './ResizablePanel';
import { serverColor, ServerIcon, serverPicture } from './ServerIcon';
import { dotStatus } from './UserAvatar';

describe('ServerIcon', () => {
  it('shows the first letter upper-cased, and "S" for a server without a name', () => {
    const { container, rerender } = render(<ServerIcon server={{ name: 'alpha', icon: null }} />);
    expect(container.textContent).toBe('A');
    rerender(<ServerIcon server={{ name: '', icon: null }} />);
    expect(container.textContent).toBe('S');
  });

  it.each([
    { icon: 'https://cdn.example.test/a.png', iconUrl: undefined, expected: 'https://cdn.example.test/a.png' },
    { icon: '/images/a.png', iconUrl: undefined, expected: '/images/a.png' },
    { icon: 'data:image/png;base64,AAAA', iconUrl: 'https://x.test/b.png', expected: null },
    { icon: '', iconUrl: 'https://x.test/b.png', expected: 'https://x.test/b.png' },
    { icon: null, iconUrl: undefined, expected: null },
  ])('picture of icon $icon', ({ icon, iconUrl, expected }) => {
    expect(serverPicture({ icon, iconUrl })).toBe(expected);
  });

  it('picks the colour by the 32-bit name hash', () => {
    // "a" hashes to 97, "ab" to 3105: entries 7 and 5.
    expect(serverColor('a')).toBe('#E67E22');
    expect(serverColor('ab')).toBe('#9B59B6');
    expect(serverColor('')).toBe('#5865F2');
    // A long name wraps the hash and stays within the ten colours.
    expect(serverColor('x'.repeat(200))).toMatch(/^#[0-9A-F]{6}$/);
  });
});

describe('avatars', () => {
  it('draws the same data URI for a seed, once per seed', () => {
    const first = getDefaultAvatar('u1');
    expect(first.startsWith('data:image/svg+xml')).toBe(true);
    expect(getDefaultAvatar('u1')).toBe(first);
    expect(getDefaultAvatar('u2')).not.toBe(first);
    expect(getDefaultAvatar('')).toBe(getDefaultAvatar('default'));
  });

  it.each([
    { record: { senderId: 's', id: 'i', name: 'n' }, seed: 's' },
    { record: { $id: 'd', id: 'i' }, seed: 'd' },
    { record: { name: 'n', username: 'u' }, seed: 'n' },
    { record: {}, seed: 'default' },
  ])('seeds $record with $seed', ({ record, seed }) => {
    expect(avatarSeed(record)).toBe(seed);
  });

  it.each([
    { presence: { statusType: 'dnd', isOnline: true }, record: {}, expected: 'dnd' },
    { presence: { isOnline: true }, record: {}, expected: 'online' },
    { presence: { statusType: 'invisible', isOnline: true }, record: { isOnline: true }, expected: null },
    { presence: { statusType: 'offline' }, record: { isOnline: true }, expected: null },
    { presence: undefined, record: { isOnline: true }, expected: 'online' },
    { presence: undefined, record: { status: 'online' }, expected: 'online' },
    { presence: undefined, record: {}, expected: null },
  ])('dot of $presence over $record', ({ presence, record, expected }) => {
    expect(dotStatus(record, presence)).toBe(expected);
  });
});

describe('resizable panels', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    { stored: '500', expected: 288 },
    { stored: '250', expected: 250 },
    { stored: 'wide', expected: 288 },
    { stored: null, expected: 288 },
  ])('a stored width of $stored within 200 to 400 gives $expected', ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem('panel-width-x', stored);
    expect(storedWidth('panel-width-x', 288, 200, 400)).toBe(expected);
  });

  it('adds the movement for a left panel, subtracts it for a right one, rounded and clamped', () => {
    expect(draggedWidth(288, 10.6, 'left', 200, 400)).toBe(299);
    expect(draggedWidth(288, 10, 'right', 200, 400)).toBe(278);
    expect(draggedWidth(288, 500, 'left', 200, 400)).toBe(400);
    expect(draggedWidth(288, 500, 'right', 200, 400)).toBe(200);
  });
});
