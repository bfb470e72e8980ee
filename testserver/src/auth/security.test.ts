import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { STEP_SECONDS, totp } from './totp';

let server: PlatformServer;
let clock = Date.now();
let counter = 0;

before(async () => {
  server = await startPlatformServer();
  server.world.auth.now = () => clock;
});
after(() => server.close());

async function call(path: string, body?: unknown, token?: string, method = body === undefined ? 'GET' : 'POST') {
  const headers: Record<string, string> = { 'Content-Type': 'application/json', 'User-Agent': 'Probe/1.0 (X11; Linux x86_64)' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(server.url + path, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: (text ? JSON.parse(text) : {}) as Record<string, unknown> };
}

async function signIn() {
  counter += 1;
  const account = { username: `sec${counter}`, email: `sec${counter}@example.test`, password: 'Correct horse 1' };
  assert.equal((await call('/__control/auth/users', account)).status, 201);
  const login = await call('/api/auth/login', account);
  return { account, token: login.body.accessToken as string, sessionId: login.body.sessionId as string };
}

const nextStep = () => {
  clock += STEP_SECONDS * 1000;
};

describe('password change', () => {
  test('names a wrong current password by its code and keeps the password rules', async () => {
    const { account, token } = await signIn();
    const wrong = await call('/api/auth/change-password', { currentPassword: 'nope', newPassword: 'Better horse 2' }, token);
    assert.deepEqual([wrong.status, wrong.body.error], [400, 'INVALID_CURRENT_PASSWORD']);
    const weak = await call('/api/auth/change-password', { currentPassword: account.password, newPassword: 'lowercase1' }, token);
    assert.deepEqual([weak.status, weak.body.error], [400, 'WEAK_PASSWORD']);
    const changed = await call('/api/auth/change-password', { currentPassword: account.password, newPassword: 'Better horse 2' }, token);
    assert.equal(changed.status, 200);
    const login = await call('/api/auth/login', { email: account.email, password: 'Better horse 2' });
    assert.equal(login.status, 200);
    const requests = (await call('/__control/requests')).body.requests as { path: string; body: Record<string, unknown> }[];
    const logged = requests.find((r) => r.path === '/api/auth/change-password');
    assert.equal(logged?.body.newPassword, '[REDACTED]');
  });
});

describe('two-factor', () => {
  test('enrols, confirms with a code of the secret, and is disabled by a backup code once', async () => {
    const { account, token } = await signIn();
    const enrolled = await call('/api/auth/totp/enroll', undefined, token, 'POST');
    const secret = enrolled.body.secret as string;
    assert.match(enrolled.body.uri as string, new RegExp(`^otpauth://totp/.*secret=${secret}`));
    const bad = await call('/api/auth/totp/confirm', { code: '000000' === totp(secret, clock) ? '111111' : '000000' }, token);
    assert.deepEqual([bad.status, bad.body.error], [400, 'INVALID_TOTP_CODE']);
    const confirmed = await call('/api/auth/totp/confirm', { code: totp(secret, clock) }, token);
    const codes = confirmed.body.recoveryCodes as string[];
    assert.equal(codes.length, 10);
    assert.deepEqual((await call('/api/auth/totp/status', undefined, token)).body, {
      success: true,
      enabled: true,
      recoveryCodesRemaining: 10,
    });
    const again = await call('/api/auth/totp/enroll', undefined, token, 'POST');
    assert.deepEqual([again.status, again.body.error], [409, 'TOTP_ALREADY_ENABLED']);
    assert.equal((await call('/api/auth/login', { email: account.email, password: account.password })).body.requires2FA, true);
    nextStep();
    const regenerated = await call('/api/auth/totp/recovery/regenerate', { code: totp(secret, clock) }, token);
    const fresh = regenerated.body.recoveryCodes as string[];
    const stale = await call('/api/auth/totp/disable', { code: codes[0] }, token);
    assert.deepEqual([stale.status, stale.body.error], [400, 'INVALID_TOTP_CODE']);
    assert.equal((await call('/api/auth/totp/disable', { code: fresh[0] }, token)).status, 200);
    assert.equal((await call('/api/auth/totp/status', undefined, token)).body.enabled, false);
  });
});

describe('sessions', () => {
  test('lists pages with the user agent, and a revoked session is announced and refused', async () => {
    const first = await signIn();
    const login = await call('/api/auth/login', first.account);
    const second = login.body.accessToken as string;
    const all = await call('/api/auth/sessions', undefined, first.token);
    assert.equal(all.body.total, 2);
    const page = await call('/api/auth/sessions?page=2&limit=1', undefined, first.token);
    const entries = page.body.sessions as { sessionId: string; userAgent: string; lastActiveAt: string }[];
    assert.deepEqual([page.body.total, entries.length], [2, 1]);
    assert.equal(entries[0]?.userAgent, 'Probe/1.0 (X11; Linux x86_64)');
    const events: unknown[] = [];
    const publish = server.world.publish;
    server.world.publish = (userId, event, payload) => {
      events.push({ event, payload });
      publish(userId, event, payload);
    };
    try {
      const revoked = await call(`/api/auth/sessions/${login.body.sessionId as string}`, undefined, first.token, 'DELETE');
      assert.equal(revoked.status, 200);
    } finally {
      server.world.publish = publish;
    }
    assert.deepEqual(events, [{ event: 'SESSION_REVOKED', payload: { sessionId: login.body.sessionId } }]);
    assert.equal((await call('/api/auth/status', undefined, second)).body.authenticated, false);
    const twice = await call(`/api/auth/sessions/${login.body.sessionId as string}`, undefined, first.token, 'DELETE');
    assert.equal(twice.status, 404);
    const other = await signIn();
    const foreign = await call(`/api/auth/sessions/${first.sessionId}`, undefined, other.token, 'DELETE');
    assert.equal(foreign.status, 404);
  });
});

describe('account deletion', () => {
  test('refuses while the account owns a server, and a restore is refused after the grace period', async () => {
    const { account, token } = await signIn();
    const made = await call('/create_server', { name: 'Mine' }, token);
    assert.equal(made.status < 300, true);
    const refused = await call('/api/users/me/delete', { currentPassword: account.password }, token);
    assert.equal(refused.body.error, 'OWNS_SERVERS');
    assert.deepEqual((refused.body.servers as { name: string }[]).map((s) => s.name), ['Mine']);
    const deleted = await call('/delete_server', { server_id: made.body.server_id }, token);
    assert.equal(deleted.status, 200);
    assert.equal((await call('/api/users/me/delete', { currentPassword: account.password }, token)).status, 200);
    const pending = await call('/api/auth/login', account);
    clock += 15 * 24 * 3600 * 1000;
    const late = await call('/api/users/me/restore', { restoreToken: pending.body.restoreToken });
    assert.deepEqual([late.status, late.body.error], [400, 'INVALID_RESTORE_TOKEN']);
  });
});
