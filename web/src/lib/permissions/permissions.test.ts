import { describe, expect, it } from 'vitest';
import {
  ALL_PERMISSIONS,
  DEFAULT_EVERYONE_PERMS,
  PERMISSIONS,
  PERMISSION_NAMES,
  bAndNot,
  bHas,
  bOr,
  computePermissions,
  getChannelTypePermissions,
  hasAllPermissions,
  hasAnyPermission,
  hasPermission,
  toPermissionSeed,
  toPermissionSet,
  type PermissionName,
  type PermissionOverwrite,
  type PermissionSeed,
} from './permissions';

const P = PERMISSIONS;
const ME = 'u-me';
const OWNER = 'u-owner';

function seed(partial: Partial<PermissionSeed>): PermissionSeed {
  return { ...toPermissionSeed({ ownerId: OWNER }), ...partial };
}

function denyAll(type: PermissionOverwrite['type'], targetId: string): PermissionOverwrite {
  return { type, targetId, allow: 0n, deny: ALL_PERMISSIONS };
}

const union = (...flags: bigint[]) => flags.reduce((set, flag) => bOr(set, flag), 0n);
// Bits 31 to 40 together: everything a 32-bit operator would lose.
const HIGH = union(
  P.READ_TASKS,
  P.CREATE_TASKS,
  P.MANAGE_TASKS,
  P.READ_THREADS,
  P.CREATE_THREADS,
  P.MANAGE_THREADS,
  P.READ_EVENTS,
  P.CREATE_EVENTS,
  P.MANAGE_EVENTS,
  P.BYPASS_SLOWMODE,
);

describe('flag table', () => {
  it('holds 35 flags, each one bit, none in bits 10 and 26 to 30', () => {
    const bits = Object.values(PERMISSIONS).map((value) => value.toString(2).length - 1);
    expect(bits).toHaveLength(35);
    for (const value of Object.values(PERMISSIONS)) expect(value & (value - 1n)).toBe(0n);
    expect(bits).not.toContain(10);
    for (const bit of [26, 27, 28, 29, 30]) expect(bits).not.toContain(bit);
    expect(Math.max(...bits)).toBe(40);
  });

  it('has the exact 41-bit constants and values', () => {
    expect(ALL_PERMISSIONS).toBe(2199023255551n);
    expect(DEFAULT_EVERYONE_PERMS).toBe(156818961153n);
    expect(P.READ_TASKS).toBe(2147483648n);
    expect(P.BYPASS_SLOWMODE).toBe(1099511627776n);
    expect(PERMISSION_NAMES.CONNECT).toBe('Connect to Voice');
    expect(PERMISSION_NAMES.STREAM).toBeUndefined();
  });

  it('combines sets above bit 31 exactly', () => {
    expect(bOr(P.BYPASS_SLOWMODE, P.VIEW_CHANNELS)).toBe(1099511627777n);
    expect(bAndNot(ALL_PERMISSIONS, P.BYPASS_SLOWMODE)).toBe(1099511627775n);
    expect(bHas(ALL_PERMISSIONS, HIGH)).toBe(true);
    expect(bHas(bAndNot(HIGH, P.CREATE_TASKS), HIGH)).toBe(false);
  });
});

describe('toPermissionSet', () => {
  it.each<[unknown, bigint]>([
    ['2199023255551', 2199023255551n],
    [1099511627776, 1099511627776n],
    [4294967296n, 4294967296n],
    ['0x10', 0n],
    ['-8', 0n],
    [-8, 0n],
    [1.5, 0n],
    [null, 0n],
    [undefined, 0n],
  ])('%s reads as %s', (wire, set) => {
    expect(toPermissionSet(wire)).toBe(set);
  });
});

const HIGH_ROLE = { id: 'r-high', permissions: union(HIGH, P.MANAGE_ROLES) };
const ADMIN_ROLE = { id: 'r-admin', permissions: P.ADMINISTRATOR };
const MOD_ROLE = { id: 'r-mod', permissions: union(P.KICK_MEMBERS, P.CREATE_TASKS) };

type Computed = [string, PermissionSeed, string, string | undefined, bigint];
type Tested = [string, bigint, PermissionName, boolean];

const computed: Computed[] = [
  [
    'the owner gets every bit even where an overwrite denies the owner',
    seed({
      channelOverwrites: {
        c1: [denyAll('member', OWNER)],
      },
    }),
    OWNER,
    'c1',
    2199023255551n,
  ],
  ['no roles, no overwrites: exactly the default set', seed({}), ME, undefined, 156818961153n],
  [
    'a stored "@everyone" role of 0 does not reduce the default set',
    seed({ roles: [{ id: '@everyone', permissions: 0n }], myRoleIds: ['@everyone'] }),
    ME,
    undefined,
    156818961153n,
  ],
  [
    'a role id the seed does not list adds nothing',
    seed({ myRoleIds: ['r-gone'] }),
    ME,
    undefined,
    156818961153n,
  ],
  [
    'roles add their bits above 31',
    seed({ roles: [HIGH_ROLE], myRoleIds: ['r-high'] }),
    ME,
    undefined,
    bOr(156818961153n, union(HIGH, P.MANAGE_ROLES)),
  ],
  [
    'a channel without overwrites gives the server-level set',
    seed({
      roles: [HIGH_ROLE],
      myRoleIds: ['r-high'],
      channelOverwrites: { other: [denyAll('role', '@everyone')] },
    }),
    ME,
    'c1',
    bOr(156818961153n, union(HIGH, P.MANAGE_ROLES)),
  ],
  [
    'an "@everyone" overwrite applies to every member; one for a role not held is skipped',
    seed({
      roles: [MOD_ROLE],
      channelOverwrites: {
        c1: [
          { type: 'role', targetId: '@everyone', allow: P.BYPASS_SLOWMODE, deny: P.SEND_MESSAGES },
          { type: 'role', targetId: 'r-mod', allow: P.KICK_MEMBERS, deny: 0n },
        ],
      },
    }),
    ME,
    'c1',
    1099511627776n + 156818961153n - 256n,
  ],
  [
    'a member overwrite wins over a later role overwrite',
    seed({
      roles: [MOD_ROLE],
      myRoleIds: ['r-mod'],
      channelOverwrites: {
        c1: [
          { type: 'member', targetId: ME, allow: P.SEND_MESSAGES, deny: 0n },
          { type: 'role', targetId: 'r-mod', allow: 0n, deny: P.SEND_MESSAGES },
        ],
      },
    }),
    ME,
    'c1',
    union(156818961153n, P.KICK_MEMBERS, P.CREATE_TASKS),
  ],
  [
    'a "user" overwrite counts as a member overwrite; another user\'s does not apply',
    seed({
      channelOverwrites: {
        c1: [
          { type: 'user', targetId: ME, allow: P.MANAGE_EVENTS, deny: P.READ_EVENTS },
          denyAll('member', 'u-else'),
        ],
      },
    }),
    ME,
    'c1',
    156818961153n - 137438953472n + 549755813888n,
  ],
  [
    'overwrites take bits 32 to 40 away without touching the low bits',
    seed({
      roles: [HIGH_ROLE],
      myRoleIds: ['r-high'],
      channelOverwrites: { c1: [{ type: 'role', targetId: 'r-high', allow: 0n, deny: HIGH }] },
    }),
    ME,
    'c1',
    bOr(bAndNot(156818961153n, HIGH), P.MANAGE_ROLES),
  ],
  [
    'ADMINISTRATOR from any role gives every bit before overwrites',
    seed({
      roles: [ADMIN_ROLE],
      myRoleIds: ['r-admin'],
      channelOverwrites: { c1: [denyAll('member', ME)] },
    }),
    ME,
    'c1',
    2199023255551n,
  ],
  [
    'an additional admin gets every bit',
    seed({
      additionalAdmins: [ME],
      channelOverwrites: { c1: [denyAll('role', '@everyone')] },
    }),
    ME,
    'c1',
    2199023255551n,
  ],
  [
    'an absent owner does not make an empty user id the owner',
    toPermissionSeed({}),
    '',
    undefined,
    156818961153n,
  ],
];

const allNames = Object.keys(PERMISSIONS) as PermissionName[];
const tested: Tested[] = [
  ...allNames.map((name): [string, bigint, PermissionName, boolean] => [
    'MANAGE_SERVER alone',
    P.MANAGE_SERVER,
    name,
    true,
  ]),
  ['MANAGE_CHANNELS alone', P.MANAGE_CHANNELS, 'MANAGE_MESSAGES', true],
  ['MANAGE_CHANNELS alone', P.MANAGE_CHANNELS, 'CREATE_EVENTS', true],
  ['MANAGE_CHANNELS alone', P.MANAGE_CHANNELS, 'MOVE_MEMBERS', true],
  ['MANAGE_CHANNELS alone', P.MANAGE_CHANNELS, 'MANAGE_THREADS', true],
  ['MANAGE_CHANNELS alone', P.MANAGE_CHANNELS, 'CREATE_TASKS', false],
  ['MANAGE_TASKS without MANAGE_CHANNELS', P.MANAGE_TASKS, 'MANAGE_TASKS', false],
  ['VIEW_CHANNELS without bit 31', P.VIEW_CHANNELS, 'READ_TASKS', true],
  ['VIEW_CHANNELS with bit 31', bOr(P.VIEW_CHANNELS, P.READ_TASKS), 'READ_TASKS', true],
  ['bit 31 without VIEW_CHANNELS', P.READ_TASKS, 'READ_TASKS', false],
  ['bit 37 without VIEW_CHANNELS', P.READ_EVENTS, 'READ_EVENTS', false],
  ['bit 40 alone', P.BYPASS_SLOWMODE, 'BYPASS_SLOWMODE', true],
  ['bit 32 alone', P.CREATE_TASKS, 'CREATE_TASKS', true],
  [
    'every bit but 40 and the implying flags',
    bAndNot(ALL_PERMISSIONS, union(P.BYPASS_SLOWMODE, P.ADMINISTRATOR, P.MANAGE_SERVER)),
    'BYPASS_SLOWMODE',
    false,
  ],
  ['bit 40 only, for SEND_MESSAGES', P.BYPASS_SLOWMODE, 'SEND_MESSAGES', false],
];

describe('permission edge cases', () => {
  type Row = [string, () => bigint | boolean, bigint | boolean];
  it.each<Row>([
    ...computed.map(([name, given, userId, channelId, expected]): Row => [
      `computePermissions: ${name}`,
      () => computePermissions(given, userId, channelId),
      expected,
    ]),
    ...tested.map(([name, set, flag, expected]): Row => [
      `hasPermission: ${name}, ${flag}`,
      () => hasPermission(set, PERMISSIONS[flag]),
      expected,
    ]),
  ])('%s', (_, actual, expected) => {
    expect(actual()).toBe(expected);
  });

  it('traces each step on "[PERM]" lines when asked', () => {
    const lines: string[] = [];
    computePermissions(seed({ myRoleIds: ['r-gone'] }), ME, undefined, (line) => lines.push(line));
    expect(lines.every((line) => line.startsWith('[PERM]'))).toBe(true);
    expect(lines.join('\n')).toContain('role r-gone not found in the seed roles');
  });

  it('applies the same test to each flag of a list', () => {
    const set = bOr(P.VIEW_CHANNELS, P.CREATE_TASKS);
    expect(hasAnyPermission(set, [P.MANAGE_ROLES, P.READ_EVENTS])).toBe(true);
    expect(hasAllPermissions(set, [P.READ_TASKS, P.CREATE_TASKS])).toBe(true);
    expect(hasAllPermissions(set, [P.READ_TASKS, P.MANAGE_TASKS])).toBe(false);
  });
});

describe('getChannelTypePermissions', () => {
  const labels = (type: string) => getChannelTypePermissions(type).map((toggle) => toggle.label);
  const base = ['View Channel', 'Manage Channel'];
  const text = [
    'Send Messages',
    'Read Message History',
    'Embed Links',
    'Attach Files',
    'Add Reactions',
  ];
  const voice = ['Connect to Voice', 'Speak', 'Use Camera', 'Screen Share'];

  it.each<[string, string[]]>([
    ['TEXT', [...base, ...text]],
    ['video', [...base, ...voice, 'Mute Members', 'Deafen Members', 'Move Members']],
    ['task_channel', [...base, 'Create Tasks']],
    ['events', [...base, 'Create Calendar Events']],
    ['voice', [...base, ...text, ...voice, 'Create Tasks', 'Create Calendar Events']],
  ])('%s', (type, expected) => {
    expect(labels(type)).toEqual(expected);
  });

  it('pairs each toggle with its flag', () => {
    const [view, manage] = getChannelTypePermissions('text');
    expect(view).toEqual({ key: 'VIEW_CHANNELS', label: 'View Channel', flag: P.VIEW_CHANNELS });
    expect(manage?.flag).toBe(P.MANAGE_CHANNELS);
  });
});
