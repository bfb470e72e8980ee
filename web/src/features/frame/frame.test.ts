import { describe, expect, it } from 'vitest';
import { readDrop, readRailDrop, writeDmDrag, writeServerDrag } from './dragData';
import { badgeText, documentTitle, relativeTime } from './format';

function transfer(entries: Record<string, string | undefined>) {
  return { getData: (type: string) => entries[type] ?? '' };
}

describe('drag data', () => {
  it('writes the typed data and its text twin', () => {
    const data: Record<string, string> = {};
    const writer = { setData: (type: string, value: string) => void (data[type] = value), effectAllowed: 'none' as DataTransfer['effectAllowed'] };
    writeServerDrag(writer, 's1');
    expect(readDrop(transfer(data))).toEqual({ kind: 'server', id: 's1' });
    expect(writer.effectAllowed).toBe('copyMove');
    writeDmDrag(writer, 'u1');
    expect(data['text/plain']).toBe('vornel-dm:u1');
  });

  it.each([
    { data: { 'application/x-vornel-server': '{"serverId":"s1"}', 'text/plain': 'vornel-dm:u1' }, expected: { kind: 'server', id: 's1' } },
    { data: { 'application/x-vornel-dm': '{"userId":"u1"}' }, expected: { kind: 'dm', id: 'u1' } },
    { data: { 'text/plain': 'vornel-dm:u1' }, expected: { kind: 'dm', id: 'u1' } },
    { data: { 'text/plain': 'vornel-server:s_1-2' }, expected: { kind: 'server', id: 's_1-2' } },
    { data: { 'text/plain': 'vornel-dm:../../settings' }, expected: null },
    { data: { 'text/plain': 'vornel-dm:' }, expected: null },
    { data: { 'text/plain': 'vornel-server:a b' }, expected: null },
    { data: { 'application/x-vornel-dm': '{"userId":"u1/../x"}' }, expected: null },
    { data: { 'application/x-vornel-server': '{not json' }, expected: null },
    { data: { 'application/x-vornel-server': '{"serverId":["s1"]}' }, expected: null },
    { data: { 'text/plain': 'https://example.test/dm/u1' }, expected: null },
    { data: { 'text/plain': `vornel-dm:${'a'.repeat(65)}` }, expected: null },
  ])('reads $data', ({ data, expected }) => {
    expect(readDrop(transfer(data))).toEqual(expected);
  });

  it('tells a drawer row from a rail button and refuses unsafe ids', () => {
    expect(readRailDrop(transfer({ 'application/json': '{"fromDrawer":true,"serverId":"s1"}' }))).toEqual({ serverId: 's1', fromDrawer: true });
    expect(readRailDrop(transfer({ 'application/x-vornel-server': '{"serverId":"s2"}' }))).toEqual({ serverId: 's2', fromDrawer: false });
    expect(readRailDrop(transfer({ 'application/json': '{"fromDrawer":true,"serverId":"<img>"}' }))).toBeNull();
  });
});

describe('texts', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    { age: 30_000, expected: 'now' },
    { age: 59 * 60_000, expected: '59m' },
    { age: 60 * 60_000, expected: '1h' },
    { age: 23 * 3_600_000, expected: '23h' },
    { age: 6 * 86_400_000, expected: '6d' },
    { age: 7 * 86_400_000, expected: 'Mar 3' },
  ])('a message $age ms old shows $expected', ({ age, expected }) => {
    expect(relativeTime(now - age, now)).toBe(expected);
  });

  it('shows January 5 as "Jan 5" and unreadable times as nothing', () => {
    expect(relativeTime('2026-01-05T12:00:00Z', now)).toBe('Jan 5');
    expect(relativeTime('not a date', now)).toBe('');
  });

  it('caps badges and titles the window with the unread total', () => {
    expect([badgeText(9, 9), badgeText(10, 9), badgeText(99, 99), badgeText(100, 99)]).toEqual(['9', '9+', '99', '99+']);
    expect([documentTitle(0), documentTitle(5)]).toEqual(['Vornel', '(5) Vornel']);
  });
});
