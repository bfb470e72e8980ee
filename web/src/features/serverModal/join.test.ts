import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { registerSession } from '../../lib/api/apiFetch';
import { resetServerStore, serverStoreState } from '../servers';
import { inviteCodeOf, joinByInvite } from './join';
import { serverModalPorts } from './ports';

let bodies: unknown[];
let answer: { status: number; body: unknown };
let screened: [string, string][];

beforeAll(activateEnglish);

beforeEach(() => {
  bodies = [];
  screened = [];
  resetServerStore();
  serverModalPorts.set({ setScreeningStatus: (serverId, status) => screened.push([serverId, status]) });
  registerSession({ getJWT: () => 'token', refreshAccessToken: () => null });
  vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
    bodies.push(JSON.parse(String(init.body)));
    return new Response(JSON.stringify(answer.body), { status: answer.status, headers: { 'Content-Type': 'application/json' } });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  registerSession(null);
});

describe('inviteCodeOf', () => {
  it.each([
    ['https://vornel.example/invite/Ab12cd', 'Ab12cd'],
    ['  https://vornel.example/invite/Ab12cd?ref=x ', 'Ab12cd'],
    ['  Ab12cd  ', 'Ab12cd'],
    ['https://vornel.example/invite/', 'https://vornel.example/invite/'],
    ['   ', ''],
  ])('%j joins with %j', (input, code) => {
    expect(inviteCodeOf(input)).toBe(code);
  });
});

describe('joinByInvite', () => {
  it('appends the joined server once and hands a required screening to the screening store', async () => {
    answer = {
      status: 200,
      body: { success: true, server_id: 's1', server_name: 'Guild', screening_required: true, screening_rules: 'Be kind' },
    };
    expect(await joinByInvite('Ab12cd')).toEqual({ success: true, serverId: 's1' });
    expect(bodies).toEqual([{ invite_code: 'Ab12cd' }]);
    expect(serverStoreState.servers).toMatchObject([
      { id: 's1', name: 'Guild', ownerId: '', screeningEnabled: true, screeningRules: 'Be kind' },
    ]);
    expect(screened).toEqual([['s1', 'pending_acceptance']]);
    await joinByInvite('Ab12cd');
    expect(serverStoreState.servers).toHaveLength(1);
  });

  it.each([
    ['an answer without success shows its message', 200, { success: false, message: 'Nope' }, 'Nope'],
    ['an answer without success or message', 200, { success: false }, 'Failed to join server'],
    ['a refusal reads its type', 404, { success: false, message: 'x', type: 'invite_code_not_found' }, 'This invite is invalid or has been deleted.'],
    ['a refusal of no known type and no message', 500, {}, 'An unexpected error occurred'],
  ])('%s', async (_, status, body, error) => {
    answer = { status, body };
    expect(await joinByInvite('Ab12cd')).toEqual({ success: false, error });
    expect(serverStoreState.servers).toEqual([]);
    expect(screened).toEqual([]);
  });
});
