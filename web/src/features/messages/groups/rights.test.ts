import { expect, it } from 'vitest';
import { PERMISSIONS, type PermissionSet } from '../../../lib/permissions/permissions';
import type { Server } from '../../../lib/records/types';
import type { BulkPermissionEntry } from '../../permissions';
import { isPreviewMode, messageRights } from './rights';

const entry = (server: PermissionSet, channels: Record<string, PermissionSet> = {}): BulkPermissionEntry => ({
  data: {
    permissions: {
      server,
      channels: Object.fromEntries(Object.entries(channels).map(([id, permissions]) => [id, { permissions }])),
    },
    channels_count: Object.keys(channels).length,
  },
  timestamp: 0,
});

it.each([
  ['no cache entry: no manage right, reactions allowed', undefined, false, { canManage: false, canReact: true }],
  ['a direct conversation', entry(0n), true, { canManage: false, canReact: true }],
  ['reactions only', entry(PERMISSIONS.ADD_REACTIONS), false, { canManage: false, canReact: true }],
  ['nothing', entry(PERMISSIONS.SEND_MESSAGES), false, { canManage: false, canReact: false }],
  ['manage channels implies reacting', entry(PERMISSIONS.MANAGE_CHANNELS), false, { canManage: true, canReact: true }],
  ['the channel entry wins over the server', entry(PERMISSIONS.MANAGE_CHANNELS, { c1: PERMISSIONS.SEND_MESSAGES }), false, { canManage: false, canReact: false }],
] as const)('%s', (_name, cached, isDM, expected) => {
  expect(messageRights(cached, 'c1', isDM)).toEqual(expected);
});

it.each([
  ['the address says so', null, '?ispreview=true', true],
  ['a private server', { type: 'private', members: [] }, '', false],
  ['a public server the user is in', { type: 'public', members: ['me'] }, '', false],
  ['a public server the user is not in', { type: 'public', members: ['other'] }, '', true],
  ['a public server without its member list', { type: 'public' }, '', false],
] as const)('preview mode when %s: %s', (_name, server, search, expected) => {
  expect(isPreviewMode(server as unknown as Server | null, 'me', search)).toBe(expected);
});
