import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { PERMISSIONS } from '../../lib/permissions/permissions';
import type { BulkPermissionEntry } from '../permissions';
import type { Message } from '../messages';
import { acceptChannel, readAcceptedChannels, readLastSends, SLOWMODE_KEY, writeLastSend } from './memory';
import { channelIdFromAddress, channelRights, gateOf, previewState, screeningLines, sendNotice } from './rules';
import { lastSendFromRetry, remainingMs } from './slowmode';
import { timelineItems } from './timeline';

beforeAll(activateEnglish);
afterEach(() => localStorage.clear());

const entry = (server: bigint, channels: Record<string, bigint> = {}) =>
  ({
    data: {
      permissions: {
        server,
        channels: Object.fromEntries(Object.entries(channels).map(([id, permissions]) => [id, { permissions }])),
      },
    },
  }) as unknown as BulkPermissionEntry;

describe('the address', () => {
  it.each([
    ['66aa00bb11cc22dd33ee44ff', '66aa00bb11cc22dd33ee44ff'],
    // The whole segment, never a hex run at its start.
    ['abc123-not-hex_tail', 'abc123-not-hex_tail'],
    ['abc/../x', null],
    ['', null],
    ['a'.repeat(65), null],
    [undefined, null],
  ])('%s names the channel %s', (segment, id) => {
    expect(channelIdFromAddress(segment)).toBe(id);
  });
});

describe('rights', () => {
  const server = { ownerId: 'owner' };
  it.each([
    ['nothing cached', undefined, 'u1', { canManage: false, canBypassSlowmode: false }],
    ['nothing cached, the owner', undefined, 'owner', { canManage: true, canBypassSlowmode: true }],
    ['server grants', entry(PERMISSIONS.MANAGE_CHANNELS | PERMISSIONS.BYPASS_SLOWMODE), 'u1', { canManage: true, canBypassSlowmode: true }],
    ['administrator implies both', entry(PERMISSIONS.ADMINISTRATOR), 'u1', { canManage: true, canBypassSlowmode: true }],
    ['channel entry wins', entry(PERMISSIONS.MANAGE_CHANNELS, { c1: PERMISSIONS.VIEW_CHANNELS }), 'u1', { canManage: false, canBypassSlowmode: false }],
  ])('%s', (_name, cached, userId, rights) => {
    expect(channelRights(cached, server, userId, 'c1')).toEqual(rights);
  });
});

describe('the channel gate', () => {
  const server = { ownerId: 'owner', additional_admins: ['admin'] };
  const nsfw = { id: 'c1', isNsfw: true, termsRequired: false };
  it('stands before members until accepted in this browser; never for the owner or an admin', () => {
    expect(gateOf(nsfw, server, 'u1', readAcceptedChannels())).toBe('nsfw');
    expect(gateOf({ ...nsfw, isNsfw: false, termsRequired: true }, server, 'u1', {})).toBe('terms');
    expect(gateOf(nsfw, server, 'owner', {})).toBeNull();
    expect(gateOf(nsfw, server, 'admin', {})).toBeNull();
    acceptChannel('c1');
    expect(gateOf(nsfw, server, 'u1', readAcceptedChannels())).toBeNull();
    expect(gateOf({ id: 'c2', isNsfw: false, termsRequired: false }, server, 'u1', {})).toBeNull();
  });
});

describe('preview', () => {
  it.each([
    ['member', true, { type: 'public' as const }, null, '', { isMember: true, isPublic: true, isPreview: false, isForcedPreview: false }],
    ['member forced', true, { type: 'private' as const }, null, '?ispreview=true', { isMember: true, isPublic: false, isPreview: true, isForcedPreview: true }],
    ['guest of a public server', true, null, { type: 'public' as const }, '', { isMember: false, isPublic: true, isPreview: true, isForcedPreview: false }],
    ['outsider of a private server', true, null, { type: 'private' as const }, '', { isMember: false, isPublic: false, isPreview: false, isForcedPreview: false }],
  ])('%s', (_name, signedIn, listed, current, search, state) => {
    expect(previewState(signedIn, listed, current, search)).toEqual(state);
  });
});

it('screening rules lose blank lines and their own numbers', () => {
  expect(screeningLines('1. Be kind\n\n  2.   No spam\nHave fun\n')).toEqual(['Be kind', 'No spam', 'Have fun']);
});

describe('a refused send', () => {
  it.each([
    [{ type: 'slowmode_active', retryAfter: 12 }, { kind: 'slowmode', retryAfter: 12 }],
    [{ type: 'slowmode_active' }, { kind: 'slowmode', retryAfter: 5 }],
    [{ type: 'verification_required', error: 'phone_required' }, { kind: 'dialog', title: "Can't send yet", message: "You don't meet the verification requirements for this server." }],
    [{ type: 'verification_required', error: 'account_too_new' }, { kind: 'dialog', title: "Can't send yet", message: 'Your account is too new to send messages in this server.' }],
    [{ type: 'automod_blocked' }, { kind: 'dialog', title: 'Message blocked', message: 'Your message was blocked by AutoMod.' }],
    [{ type: 'content_filtered', error: 'No pictures here' }, { kind: 'dialog', title: 'Content not allowed', message: 'No pictures here' }],
    [{ type: 'forbidden', error: 'x' }, { kind: 'none' }],
  ])('%j', (failure, notice) => {
    expect(sendNotice(failure)).toEqual(notice);
  });
});

describe('slow mode', () => {
  it('counts down from the last send and from the server retry-after', () => {
    expect(remainingMs(30, undefined, 1000)).toBe(0);
    expect(remainingMs(0, 0, 1000)).toBe(0);
    expect(remainingMs(30, 10_000, 11_000)).toBe(29_000);
    expect(remainingMs(30, 10_000, 45_000)).toBe(0);
    const now = 100_000;
    expect(remainingMs(30, lastSendFromRetry(30, 12, now), now)).toBe(12_000);
  });

  it('keeps the last sends in the wrapped form and reads a bare map too', () => {
    writeLastSend('c1', 5);
    expect(JSON.parse(localStorage.getItem(SLOWMODE_KEY)!)).toEqual({ state: { lastSendTimestamps: { c1: 5 } }, version: 0 });
    localStorage.setItem(SLOWMODE_KEY, JSON.stringify({ c2: 7, bad: 'x' }));
    expect(readLastSends()).toEqual({ c2: 7 });
    localStorage.setItem(SLOWMODE_KEY, '{not json');
    expect(readLastSends()).toEqual({});
  });
});

describe('the timeline', () => {
  const message = (id: string, at: string, senderId = 'u1') =>
    ({ id, senderId, senderName: senderId, content: id, createdAt: at, channelId: 'c1' }) as unknown as Message;
  const base = Date.parse('2026-05-04T10:00:00');
  const at = (ms: number) => new Date(base + ms).toISOString();

  it('puts the older trigger first, the divider before the first group after the marker, the newer trigger last', () => {
    const messages = [message('a', at(0)), message('b', at(60_000), 'u2'), message('c', at(120_000))];
    const items = timelineItems(messages, base + 30_000, true);
    expect(items.map((item) => item.type)).toEqual(['load-more', 'date', 'messages', 'unread-divider', 'messages', 'messages', 'load-more-newer']);
    expect(timelineItems(messages, null, false).some((item) => item.type === 'unread-divider' || item.type === 'load-more-newer')).toBe(false);
  });

  it('starts a group after more than five minutes, not at exactly five', () => {
    const groups = (gap: number) =>
      timelineItems([message('a', at(0)), message('b', at(gap))], null, false).filter((item) => item.type === 'messages').length;
    expect(groups(300_000)).toBe(1);
    expect(groups(300_001)).toBe(2);
  });
});
