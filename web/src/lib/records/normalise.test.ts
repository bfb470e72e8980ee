import { describe, expect, it } from 'vitest';
import {
  mergeUserProfile,
  normaliseHydratedChannel,
  normaliseMember,
  normaliseServer,
  userFromClaims,
  withUserIds,
} from './normalise';

describe('normaliseHydratedChannel', () => {
  const defaults = {
    isLocked: false,
    isNsfw: false,
    termsText: '',
    termsRequired: false,
    slowModeSeconds: 0,
    userLimit: 0,
  };
  it.each([
    {
      name: 'snake-case ids',
      raw: { channel_id: 'c1', server_id: 's1', category_id: 'k1', name: 'general', type: 'text' },
      channel: {
        id: 'c1',
        serverId: 's1',
        categoryId: 'k1',
        name: 'general',
        type: 'text',
        ...defaults,
      },
    },
    {
      name: 'camel-case ids, snake case winning when both are given',
      raw: { id: 'c2', channel_id: 'c1', serverId: 's2', categoryId: null, position: 3 },
      channel: { id: 'c1', serverId: 's2', categoryId: null, position: 3, ...defaults },
    },
    {
      name: 'no server id: the server entry that carries it',
      raw: { id: 'c3' },
      channel: { id: 'c3', serverId: 'entry', ...defaults },
    },
    {
      name: 'no id at all',
      raw: { name: 'x' },
      channel: { id: '', serverId: 'entry', name: 'x', ...defaults },
    },
    {
      name: 'given values kept over the defaults',
      raw: {
        id: 'c4',
        isNsfw: true,
        termsText: 'Be kind',
        termsRequired: true,
        slowModeSeconds: 5,
        userLimit: 9,
        isLocked: true,
      },
      channel: {
        id: 'c4',
        serverId: 'entry',
        isNsfw: true,
        termsText: 'Be kind',
        termsRequired: true,
        slowModeSeconds: 5,
        userLimit: 9,
        isLocked: true,
      },
    },
  ])('$name', ({ raw, channel }) => {
    const before = structuredClone(raw);
    const normalised = normaliseHydratedChannel(raw, 'entry');
    expect(normalised).toStrictEqual(channel);
    expect(raw).toEqual(before);
  });
});

describe('users', () => {
  it.each([
    [
      { $id: 'u1', name: 'a' },
      { $id: 'u1', id: 'u1', name: 'a' },
    ],
    [{ id: 'u2' }, { id: 'u2', $id: 'u2' }],
    [
      { id: 'u3', $id: 'u3' },
      { id: 'u3', $id: 'u3' },
    ],
  ])('%j gets both ids', (record, expected) => {
    expect(withUserIds(record)).toEqual(expected);
  });

  it('starts from the token claims with the fixed values', () => {
    expect(userFromClaims({ sub: 's', uid: 'u1', username: 'ana', aal: 'aal2' })).toEqual({
      id: 'u1',
      $id: 'u1',
      email: '',
      name: 'ana',
      username: 'ana',
      avatarUrl: '',
      bannerUrl: '',
      bio: '',
      customStatus: '',
      isOnline: true,
      isBot: false,
      emailVerification: true,
      mfa: true,
      labels: [],
      prefs: {},
    });
    expect(userFromClaims({ sub: 's', email: 'a@b.c' })).toMatchObject({
      id: 's',
      email: 'a@b.c',
      mfa: false,
    });
  });

  it('merges the known profile fields over the user as a new record', () => {
    const user = userFromClaims({ uid: 'u1', username: 'ana' });
    const merged = mergeUserProfile(user, {
      id: 'other',
      name: 'Ana',
      bio: 'hi',
      activityName: 'Chess',
      profileEffectOpacity: 0.5,
      unknownField: 1,
      pronouns: undefined,
    });
    expect(merged).toEqual({
      ...user,
      name: 'Ana',
      bio: 'hi',
      activityName: 'Chess',
      profileEffectOpacity: 0.5,
    });
    expect(merged).not.toBe(user);
    expect(user.name).toBe('ana');
  });
});

describe('normaliseServer', () => {
  it('fills icon, banner, category and tags when absent and keeps them when given', () => {
    expect(normaliseServer({ id: 's1', name: 'S' })).toEqual({
      id: 's1',
      name: 'S',
      icon: null,
      banner: '',
      category: '',
      tags: [],
    });
    const given = {
      id: 's2',
      icon: 'i.png',
      banner: 'b.png',
      category: 'gaming',
      tags: ['fps'],
      custom_roles: [],
    };
    expect(normaliseServer(given)).toEqual(given);
  });
});

describe('normaliseMember', () => {
  it.each([
    [
      { userId: 'u1', name: 'a' },
      { id: 'u1', userId: 'u1', name: 'a', customRoleIds: [], roles: [] },
    ],
    [
      { id: 'u2', customRoleIds: ['r1'], roles: [{ id: 'r1', permissions: '8' }] },
      { id: 'u2', userId: 'u2', customRoleIds: ['r1'], roles: [{ id: 'r1', permissions: '8' }] },
    ],
  ])('%j', (raw, member) => {
    expect(normaliseMember(raw)).toEqual(member);
  });
});
