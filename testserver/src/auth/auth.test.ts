import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { DEFAULT_TIMING } from './store';
import { totp } from './totp';

let server: PlatformServer;
let clock = 0;
let counter = 0;

before(async () => {
  server = await startPlatformServer();
  server.world.auth.now = () => clock;
});
after(() => server.close());
beforeEach(() => {
  clock = Date.now();
  server.world.auth.timing = { ...DEFAULT_TIMING };
  server.world.auth.scriptedRefresh = [];
});

interface Answer {
  status: number;
  body: Record<string, unknown> | null;
  text: string;
}

async function call(
  path: string,
  body?: unknown,
  token?: string,
  method = body === undefined ? 'GET' : 'POST',
) {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(server.url + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: Record<string, unknown> | null = null;
  try {
    parsed = text ? (JSON.parse(text) as Record<string, unknown>) : null;
  } catch {
    parsed = null;
  }
  return { status: response.status, body: parsed, text } satisfies Answer;
}

interface SignedIn {
  accessToken: string;
  refreshToken: string;
  sessionId: string;
  userId: string;
}

function session(answer: Answer): SignedIn {
  assert.equal(answer.status, 200, answer.text);
  const { accessToken, refreshToken, sessionId } = answer.body as Record<string, string>;
  const claims = JSON.parse(Buffer.from(accessToken!.split('.')[1]!, 'base64url').toString()) as {
    uid: string;
  };
  return {
    accessToken: accessToken!,
    refreshToken: refreshToken!,
    sessionId: sessionId!,
    userId: claims.uid,
  };
}

function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString()) as Record<
    string,
    unknown
  >;
}

async function newAccount(options: { totp?: boolean } = {}) {
  counter += 1;
  const username = `user${counter}`;
  const email = `${username}@example.test`;
  const password = 'correct horse';
  const made = await call('/__control/auth/users', {
    username,
    email,
    password,
    totp: options.totp ?? false,
  });
  assert.equal(made.status, 201, made.text);
  return { username, email, password, totpSecret: made.body?.totpSecret as string | null };
}

async function latestMail(to: string) {
  const answer = await call(`/__control/auth/outbox?to=${encodeURIComponent(to)}`);
  const mails = answer.body?.mails as { link: string; token: string; kind: string }[];
  assert.ok(mails.length > 0, `no mail to ${to}`);
  return mails[mails.length - 1]!;
}

async function signIn(options: { totp?: boolean } = {}) {
  const account = await newAccount(options);
  return {
    account,
    ...session(await call('/api/auth/login', { email: account.email, password: account.password })),
  };
}

function refresh(refreshToken: string) {
  return call('/api/auth/refresh', { refreshToken });
}

describe('register and login', () => {
  test('registration mails a link; sign-in waits for it; the profile answers in both forms', async () => {
    const account = { email: 'ana.b@example.test', password: 'long enough' };
    const answer = await call('/api/auth/register', { name: 'Ana', username: 'Ana_B', ...account });
    assert.deepEqual([answer.status, answer.body?.success, answer.body?.accessToken], [201, true, undefined]);
    const early = await call('/api/auth/login', account);
    assert.deepEqual([early.status, early.body?.error], [403, 'EMAIL_NOT_VERIFIED']);
    const mail = await latestMail(account.email);
    assert.equal(
      mail.link,
      `http://127.0.0.1:8788/verify-email?token=${encodeURIComponent(mail.token)}`,
    );
    assert.equal((await call('/api/auth/verify-email', { token: mail.token })).status, 200);
    const reused = await call('/api/auth/verify-email', { token: mail.token });
    assert.deepEqual([reused.status, reused.body?.error], [400, 'INVALID_TOKEN']);
    const signed = session(await call('/api/auth/login', account));
    assert.deepEqual(claimsOf(signed.accessToken).uid, signed.userId);
    const byQuery = await call(
      `/get_profile?userId=${signed.userId}`,
      undefined,
      signed.accessToken,
    );
    const byPath = await call(`/get_profile/${signed.userId}`, undefined, signed.accessToken);
    assert.equal(byQuery.status, 200);
    assert.deepEqual(byPath.body, byQuery.body);
    assert.equal(byPath.body?.email, undefined);
    assert.deepEqual((await call('/check_username?username=ana_b')).body, {
      success: true,
      exists: true,
      username: 'Ana_B',
    });
    assert.equal((await call('/check_username?username=nobody')).body?.exists, false);
    // A new account meets onboarding first.
    const status = () => call('/api/auth/status', undefined, signed.accessToken);
    const gated = await status();
    assert.deepEqual([gated.status, gated.body?.error], [403, 'onboarding_incomplete']);
    await call('/api/auth/complete-onboarding', {}, signed.accessToken);
    assert.equal((await status()).status, 200);
    const again = await call('/api/auth/register', {
      name: 'X',
      username: 'ana_b',
      email: 'x@example.test',
      password: 'long enough',
    });
    assert.deepEqual([again.status, again.body?.error], [409, 'USERNAME_TAKEN']);
  });

  test('wrong passwords and unknown e-mails get the same refusal', async () => {
    const account = await newAccount();
    for (const body of [
      { email: account.email, password: 'wrong password' },
      { email: 'nobody@example.test', password: account.password },
    ]) {
      const answer = await call('/api/auth/login', body);
      assert.deepEqual([answer.status, answer.body?.error], [401, 'INVALID_CREDENTIALS']);
    }
  });

  test('a second factor: asked for after the password, checked, never accepted twice', async () => {
    const account = await newAccount({ totp: true });
    const credentials = { email: account.email, password: account.password };
    const first = await call('/api/auth/login', credentials);
    assert.deepEqual(
      [first.status, first.body?.requires2FA, first.body?.accessToken],
      [200, true, undefined],
    );

    const current = totp(account.totpSecret!, clock);
    const wrongCode = String((Number(current) + 1) % 1_000_000).padStart(6, '0');
    const wrong = await call('/api/auth/login', { ...credentials, totpCode: wrongCode });
    assert.deepEqual([wrong.status, wrong.body?.error], [401, 'INVALID_TOTP_CODE']);

    const code = totp(account.totpSecret!, clock);
    const signed = session(await call('/api/auth/login', { ...credentials, totpCode: code }));
    assert.equal(claimsOf(signed.accessToken).aal, 'aal2');
    const replay = await call('/api/auth/login', { ...credentials, totpCode: code });
    assert.equal(replay.body?.error, 'INVALID_TOTP_CODE');
  });

  test('the request log never keeps a password or a one-time code', async () => {
    server.world.received = [];
    await call('/api/auth/login', {
      email: 'a@example.test',
      password: 'secret-pw',
      totpCode: '123456',
    });
    assert.deepEqual(server.world.received.at(-1)?.body, {
      email: 'a@example.test',
      password: '[REDACTED]',
      totpCode: '[REDACTED]',
    });
  });
});

describe('refresh', () => {
  test('rotates: the new token works, the old one is a race within the grace window', async () => {
    const signed = await signIn();
    const next = session(await refresh(signed.refreshToken));
    assert.notEqual(next.refreshToken, signed.refreshToken);
    assert.equal(next.sessionId, signed.sessionId);

    clock += DEFAULT_TIMING.raceGraceMs;
    const late = await refresh(signed.refreshToken);
    assert.deepEqual([late.status, late.body?.error], [409, 'REFRESH_TOKEN_RACE']);
    session(await refresh(next.refreshToken));
  });

  test('an old token after the grace window ends the whole session', async () => {
    const signed = await signIn();
    const next = session(await refresh(signed.refreshToken));
    clock += DEFAULT_TIMING.raceGraceMs + 1;
    const reuse = await refresh(signed.refreshToken);
    assert.deepEqual([reuse.status, reuse.body?.error], [401, 'REFRESH_TOKEN_REVOKED']);
    assert.equal((await refresh(next.refreshToken)).body?.error, 'SESSION_REVOKED');
    const profile = await call(`/get_profile/${next.userId}`, undefined, next.accessToken);
    assert.equal(profile.status, 401);
  });

  test('definitive refusals', async () => {
    assert.equal((await refresh('unknown')).body?.error, 'INVALID_REFRESH_TOKEN');
    assert.equal((await call('/api/auth/refresh', {})).body?.error, 'INVALID_REFRESH_TOKEN');

    const expiring = await signIn();
    clock += DEFAULT_TIMING.refreshTokenSeconds * 1000;
    assert.equal((await refresh(expiring.refreshToken)).body?.error, 'REFRESH_TOKEN_EXPIRED');

    const disabled = await signIn();
    await call('/__control/auth/disable', { userId: disabled.userId });
    const refused = await refresh(disabled.refreshToken);
    assert.deepEqual([refused.status, refused.body?.error], [403, 'ACCOUNT_DISABLED']);
  });

  test('scripted answers stand in for the route, then it answers again', async () => {
    const signed = await signIn();
    await call('/__control/auth/refresh-answers', { status: 401, body: 'empty' });
    await call('/__control/auth/refresh-answers', {
      status: 503,
      body: 'text',
      message: 'upstream down',
    });
    await call('/__control/auth/refresh-answers', {
      status: 409,
      error: 'REFRESH_TOKEN_RACE',
      times: 2,
    });
    const answers = [];
    for (let i = 0; i < 5; i++) answers.push(await refresh(signed.refreshToken));
    assert.deepEqual(
      answers.map((a) => [a.status, a.body ? (a.body.error ?? 'rotated') : a.text]),
      [
        [401, ''],
        [503, 'upstream down'],
        [409, 'REFRESH_TOKEN_RACE'],
        [409, 'REFRESH_TOKEN_RACE'],
        [200, 'rotated'],
      ],
    );
    const bad = await call('/__control/auth/refresh-answers', { status: 200 });
    assert.equal(bad.status, 400);
  });
});

describe('sessions', () => {
  test("logout ends the caller's session only; another user's session id is unknown to it", async () => {
    const ana = await signIn();
    const ben = await signIn();
    const foreign = await call('/api/auth/logout', { sessionId: ben.sessionId }, ana.accessToken);
    assert.equal(foreign.status, 404);
    assert.equal(
      (await call('/api/auth/status', undefined, ben.accessToken)).body?.authenticated,
      true,
    );

    assert.equal(
      (await call('/api/auth/logout', { sessionId: ana.sessionId }, ana.accessToken)).status,
      200,
    );
    assert.equal(
      (await call('/api/auth/status', undefined, ana.accessToken)).body?.authenticated,
      false,
    );
    assert.equal((await refresh(ana.refreshToken)).body?.error, 'SESSION_REVOKED');
  });

  test('lists the active sessions, ends them all, and the control API revokes one', async () => {
    const first = await signIn();
    const { email, password } = first.account;
    const second = session(await call('/api/auth/login', { email, password }));
    const listed = await call('/api/auth/sessions', undefined, second.accessToken);
    assert.deepEqual(
      (listed.body?.sessions as { id: string; current: boolean }[])
        .map((s) => [s.id, s.current])
        .sort(),
      [
        [first.sessionId, false],
        [second.sessionId, true],
      ].sort(),
    );
    const revoked = await call('/__control/auth/revoke', { sessionId: first.sessionId });
    assert.equal(revoked.body?.revoked, 1);
    assert.equal((await refresh(first.refreshToken)).body?.error, 'SESSION_REVOKED');

    const third = session(await call('/api/auth/login', { email, password }));
    const all = await call('/api/auth/logout-all', {}, third.accessToken);
    assert.equal(all.body?.revoked, 2);
    assert.equal((await refresh(second.refreshToken)).body?.error, 'SESSION_REVOKED');
  });
});

describe('account deletion', () => {
  test('needs the password, signs out everywhere, and a restore token from sign-in undoes it', async () => {
    const signed = await signIn();
    const { email, password } = signed.account;
    const wrong = await call(
      '/api/users/me/delete',
      { currentPassword: 'nope', reason: '' },
      signed.accessToken,
    );
    assert.deepEqual([wrong.status, wrong.body?.error], [403, 'INVALID_PASSWORD']);

    const deleted = await call(
      '/api/users/me/delete',
      { currentPassword: password, reason: 'bye' },
      signed.accessToken,
    );
    assert.equal(deleted.body?.graceDays, 14);
    assert.equal(typeof deleted.body?.hardDeleteAt, 'string');
    assert.equal((await refresh(signed.refreshToken)).body?.error, 'SESSION_REVOKED');

    const pending = await call('/api/auth/login', { email, password });
    assert.deepEqual([pending.status, pending.body?.error], [403, 'ACCOUNT_PENDING_DELETION']);
    assert.equal(pending.body?.hardDeleteAt, deleted.body?.hardDeleteAt);
    const bad = await call('/api/users/me/restore', { restoreToken: 'guess' });
    assert.deepEqual([bad.status, bad.body?.error], [400, 'INVALID_RESTORE_TOKEN']);
    const restored = session(
      await call('/api/users/me/restore', { restoreToken: pending.body?.restoreToken }),
    );
    assert.equal(restored.userId, signed.userId);
    session(await call('/api/auth/login', { email, password }));
  });
});

describe('status gates', () => {
  test('a gated user gets 403 with the gate type from the status check until the gate is lifted', async () => {
    const ana = await signIn();
    for (const type of ['pending_verification', 'account_disabled', 'onboarding_incomplete']) {
      assert.equal((await call('/__control/auth/gate', { userId: ana.userId, type })).status, 200);
      const gated = await call('/api/auth/status', undefined, ana.accessToken);
      assert.deepEqual([gated.status, gated.body?.type, gated.body?.success], [403, type, false]);
    }
    await call('/__control/auth/gate', { userId: ana.userId, type: null });
    const open = await call('/api/auth/status', undefined, ana.accessToken);
    assert.deepEqual([open.status, open.body?.authenticated], [200, true]);
    const bad = await call('/__control/auth/gate', { userId: ana.userId, type: 'admin' });
    assert.equal(bad.status, 400);
  });
});

describe('mailed links, backup codes and the OAuth2 stand-in', () => {
  test('a reset link sets a new password once and ends the old sessions', async () => {
    const { account, refreshToken } = await signIn();
    const unknown = await call('/api/auth/forgot-password', { email: 'nobody@example.test' });
    assert.equal(unknown.status, 200);
    await call('/api/auth/forgot-password', { email: account.email });
    const mail = await latestMail(account.email);
    assert.equal(mail.kind, 'reset-password');
    const short = await call('/api/auth/reset-password', { token: mail.token, password: 'short' });
    assert.equal(short.status, 400);
    const done = await call('/api/auth/reset-password', { token: mail.token, password: 'brand new pw' });
    assert.equal(done.status, 200, done.text);
    const again = await call('/api/auth/reset-password', { token: mail.token, password: 'other pw 123' });
    assert.equal(again.body?.error, 'INVALID_TOKEN');
    assert.equal((await refresh(refreshToken)).body?.error, 'SESSION_REVOKED');
    session(await call('/api/auth/login', { email: account.email, password: 'brand new pw' }));
  });

  test('a backup code signs in once, with or without its dash', async () => {
    const account = await newAccount({ totp: true });
    const made = await call('/__control/auth/users', {
      username: `${account.username}b`,
      password: account.password,
      totp: true,
    });
    const [first, second] = made.body?.backupCodes as string[];
    const email = `${account.username}b@example.invalid`;
    const login = (totpCode: string) => call('/api/auth/login', { email, password: account.password, totpCode });
    session(await login(first!.toLowerCase()));
    assert.equal((await login(first!)).body?.error, 'INVALID_TOTP_CODE');
    session(await login(second!.replace('-', '')));
  });

  test('authorize redirects only to a registered address, with a code for a valid token', async () => {
    const { accessToken } = await signIn();
    await call('/__control/auth/oauth2-clients', { clientId: 'app1', redirectUris: ['http://127.0.0.1:9/cb'] });
    const go = (query: string) => fetch(`${server.url}/oauth2/authorize?${query}`, { redirect: 'manual' });
    const base = 'client_id=app1&response_type=code&state=s1';
    const granted = await go(`${base}&redirect_uri=${encodeURIComponent('http://127.0.0.1:9/cb')}&jwt=${accessToken}`);
    assert.equal(granted.status, 302);
    const back = new URL(granted.headers.get('location')!);
    assert.equal(back.origin + back.pathname, 'http://127.0.0.1:9/cb');
    assert.match(back.searchParams.get('code')!, /^[0-9a-f]{32}$/);
    assert.equal(back.searchParams.get('state'), 's1');
    const denied = await go(`${base}&redirect_uri=${encodeURIComponent('http://127.0.0.1:9/cb')}`);
    assert.equal(new URL(denied.headers.get('location')!).searchParams.get('error'), 'access_denied');
    for (const uri of ['http://127.0.0.1:9/cb/', 'http://127.0.0.1:9/cb?x=1', 'http://evil.test/cb']) {
      const refused = await go(`${base}&redirect_uri=${encodeURIComponent(uri)}&jwt=${accessToken}`);
      assert.deepEqual([refused.status, refused.headers.get('location')], [400, null], uri);
    }
  });

  test('completing onboarding lifts only the onboarding gate', async () => {
    const { accessToken, userId } = await signIn();
    for (const [gate, after] of [['onboarding_incomplete', 200], ['pending_verification', 403]] as const) {
      await call('/__control/auth/gate', { userId, type: gate });
      assert.equal((await call('/api/auth/complete-onboarding', {}, accessToken)).status, 200);
      assert.equal((await call('/api/auth/status', undefined, accessToken)).status, after);
    }
  });
});
