import { describe, expect, test } from 'vitest';
import { channelKey, dmPairKey, normaliseCall } from './record';

describe('normaliseCall', () => {
  test.each([
    ['id in place of callId', { id: 'c1' }, { callId: 'c1' }],
    ['callId before id', { callId: 'c1', id: 'c2' }, { callId: 'c1' }],
    ['JSON text context and config', { callId: 'c1', context: '{"channelId":"ch"}', config: '{"isVideo":true}' }, { context: { channelId: 'ch' }, config: { isVideo: true } }],
    ['participant list to a map by userId, else id', { callId: 'c1', participants: [{ userId: 'a', muted: true }, { id: 'b' }, { name: 'nobody' }] }, { participants: { a: { userId: 'a', muted: true }, b: { id: 'b', userId: 'b' } } }],
    ['participant map kept, keyed entries get userId', { callId: 'c1', participants: { a: { muted: false } } }, { participants: { a: { muted: false, userId: 'a' } } }],
    ['participants of another kind: empty', { callId: 'c1', participants: 'a,b' }, { participants: {} }],
    ['ringing of another kind: empty', { callId: 'c1', ringing: 'a' }, { ringing: [] }],
    ['ringing keeps its ids, drops empty ones', { callId: 'c1', ringing: ['a', '', 3, 'b'] }, { ringing: ['a', 'b'] }],
    ['createdAt as text', { callId: 'c1', createdAt: '2026-01-01T00:00:00Z' }, { createdAt: '2026-01-01T00:00:00Z' }],
    ['createdAt as milliseconds', { callId: 'c1', createdAt: 1700000000000 }, { createdAt: 1700000000000 }],
  ])('%s', (_, input, expected) => {
    expect(normaliseCall(input)).toMatchObject(expected);
  });

  test.each([
    ['context', { callId: 'c1', context: '{oops' }],
    ['context', { callId: 'c1', context: '[1]' }],
    ['createdAt', { callId: 'c1', createdAt: {} }],
  ] as const)('an unreadable %s is left out', (key, input) => {
    expect(normaliseCall(input)).not.toHaveProperty(key);
  });

  test.each([[null], ['c1'], [{}], [{ callId: '' }]])('%j is no call', (input) => {
    expect(normaliseCall(input)).toBeNull();
  });
});

test.each([
  ['b', 'a', 'a_b'],
  ['a', 'b', 'a_b'],
])('dmPairKey(%s, %s) = %s', (a, b, key) => {
  expect(dmPairKey(a, b)).toBe(key);
});

test('channelKey joins server and channel', () => {
  expect(channelKey('s1', 'c1')).toBe('s1:c1');
});
