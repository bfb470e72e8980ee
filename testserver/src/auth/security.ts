// The account's own security routes: password change, the second factor's enrolment, confirmation,
// removal and backup codes, and the sign-in sessions with their revocation.
import { ok, type Reply } from '../http';
import { authed, type AuthedContext, type Route } from '../routes';
import type { World } from '../world';
import { refusal } from './routes';
import type { Session } from './store';
import { newTotpSecret, verifyTotp } from './totp';

const MIN_PASSWORD = 8;
const MAX_PASSWORD = 256;
const BACKUP_CODE = /^[A-Fa-f0-9]{8}-?[A-Fa-f0-9]{8}$/;
const MAX_PAGE_SIZE = 100;

function text(body: AuthedContext['body'], key: string): string {
  const value = body[key];
  return typeof value === 'string' ? value : '';
}

function passwordRuleBroken(password: string): string | null {
  if (password.length < MIN_PASSWORD) return 'Password must be at least 8 characters long';
  if (password.length > MAX_PASSWORD) return 'Password is too long';
  if (!/[a-z]/.test(password)) return 'Password must contain at least one lowercase letter';
  if (!/[A-Z]/.test(password)) return 'Password must contain at least one uppercase letter';
  if (!/[0-9]/.test(password)) return 'Password must contain at least one number';
  return null;
}

function changePassword({ body, world, userId }: AuthedContext): Reply {
  const currentPassword = text(body, 'currentPassword');
  const newPassword = text(body, 'newPassword');
  if (!world.auth.checkPassword(userId, currentPassword)) {
    return refusal(400, 'INVALID_CURRENT_PASSWORD', 'Current password is incorrect');
  }
  const broken = passwordRuleBroken(newPassword);
  if (broken) return refusal(400, 'WEAK_PASSWORD', broken);
  world.auth.setPassword(userId, newPassword);
  return ok({ success: true });
}

/** Whether the code is a valid one-time code of the enabled factor; its step is recorded, so it works once. */
function acceptTotp(world: World, userId: string, code: string): boolean {
  const credentials = world.auth.credentialsOf(userId);
  if (!credentials?.totpSecret) return false;
  const step = verifyTotp(credentials.totpSecret, code, world.auth.now(), credentials.lastTotpStep);
  if (step === null) return false;
  credentials.lastTotpStep = step;
  return true;
}

function totpStatus({ world, userId }: AuthedContext): Reply {
  const credentials = world.auth.credentialsOf(userId);
  const enabled = Boolean(credentials?.totpSecret);
  return ok({
    success: true,
    enabled,
    recoveryCodesRemaining: enabled ? (credentials?.backupDigests.size ?? 0) : 0,
  });
}

function enroll({ world, userId }: AuthedContext): Reply {
  const user = world.users.get(userId);
  const credentials = world.auth.credentialsOf(userId);
  if (!user || !credentials) return refusal(400, 'NO_PASSWORD', 'This account has no password');
  if (credentials.totpSecret) {
    return refusal(409, 'TOTP_ALREADY_ENABLED', 'Two-factor authentication is already enabled');
  }
  const secret = newTotpSecret();
  world.auth.pendingTotp.set(userId, secret);
  const label = encodeURIComponent(`Vornel:${user.email}`);
  const uri = `otpauth://totp/${label}?secret=${secret}&issuer=Vornel&algorithm=SHA1&digits=6&period=30`;
  return ok({ success: true, uri, secret });
}

function confirm({ body, world, userId }: AuthedContext): Reply {
  const secret = world.auth.pendingTotp.get(userId);
  const credentials = world.auth.credentialsOf(userId);
  if (!secret || !credentials) {
    return refusal(400, 'TOTP_NOT_ENROLLING', 'Start the enrolment first');
  }
  const step = verifyTotp(secret, text(body, 'code'), world.auth.now(), 0);
  if (step === null) return refusal(400, 'INVALID_TOTP_CODE', 'Invalid verification code');
  world.auth.pendingTotp.delete(userId);
  world.auth.enableTotp(userId, secret);
  credentials.lastTotpStep = step;
  return ok({ success: true, recoveryCodes: world.auth.issueBackupCodes(userId) });
}

function disable({ body, world, userId }: AuthedContext): Reply {
  if (!world.auth.credentialsOf(userId)?.totpSecret) {
    return refusal(400, 'TOTP_NOT_ENABLED', 'Two-factor authentication is not enabled');
  }
  const code = text(body, 'code');
  const accepted = BACKUP_CODE.test(code)
    ? world.auth.useBackupCode(userId, code)
    : acceptTotp(world, userId, code);
  if (!accepted) return refusal(400, 'INVALID_TOTP_CODE', 'Invalid authenticator code');
  world.auth.disableTotp(userId);
  return ok({ success: true });
}

function regenerate({ body, world, userId }: AuthedContext): Reply {
  if (!world.auth.credentialsOf(userId)?.totpSecret) {
    return refusal(400, 'TOTP_NOT_ENABLED', 'Two-factor authentication is not enabled');
  }
  if (!acceptTotp(world, userId, text(body, 'code'))) {
    return refusal(400, 'INVALID_TOTP_CODE', 'Invalid authenticator code');
  }
  return ok({ success: true, recoveryCodes: world.auth.issueBackupCodes(userId) });
}

function sessionView(session: Session, current: string | null) {
  const { id, createdAt, lastUsedAt, aal } = session;
  return {
    id,
    sessionId: id,
    userAgent: session.userAgent ?? null,
    // The platform server only listens on loopback.
    ipAddress: '127.0.0.1',
    createdAt,
    lastActiveAt: lastUsedAt,
    lastUsedAt,
    mfa: aal === 'aal2',
    current: id === current,
  };
}

function positive(value: string | null, fallback: number, max: number): number {
  const number = value === null ? NaN : Number(value);
  return Number.isInteger(number) && number >= 1 ? Math.min(number, max) : fallback;
}

/** All active sessions, newest first; `page` and `limit` cut one page out of them when given. */
function listSessions({ url, world, userId, sessionId }: AuthedContext): Reply {
  const sessions = world.auth
    .activeSessionsOf(userId)
    .sort((a, b) => b.createdAt.localeCompare(a.createdAt));
  const total = sessions.length;
  const params = url.searchParams;
  if (!params.has('page') && !params.has('limit')) {
    return ok({ success: true, total, sessions: sessions.map((s) => sessionView(s, sessionId)) });
  }
  const limit = positive(params.get('limit'), 10, MAX_PAGE_SIZE);
  const page = positive(params.get('page'), 1, Number.MAX_SAFE_INTEGER);
  const slice = sessions.slice((page - 1) * limit, page * limit);
  return ok({ success: true, total, page, limit, sessions: slice.map((s) => sessionView(s, sessionId)) });
}

/** Revocation reaches the signed-in clients at once, so the ended session's client signs out. */
function announceRevoked(world: World, userId: string, sessionIds: string[]): void {
  for (const id of sessionIds) world.publish(userId, 'SESSION_REVOKED', { sessionId: id });
}

function revokeOne({ params, world, userId }: AuthedContext): Reply {
  const session = world.auth.sessions.get(params.id as string);
  // Another user's session is treated as unknown: a caller can only end its own.
  if (!session || session.userId !== userId || session.revoked) {
    return refusal(404, 'SESSION_NOT_FOUND', 'Session not found');
  }
  world.auth.revokeSession(session.id);
  announceRevoked(world, userId, [session.id]);
  return ok({ success: true });
}

function logoutAll({ world, userId, sessionId }: AuthedContext): Reply {
  // The caller signs itself out; the others learn it from the gateway.
  const ids = world.auth
    .activeSessionsOf(userId)
    .map((s) => s.id)
    .filter((id) => id !== sessionId);
  const revoked = world.auth.revokeSessionsOf(userId);
  announceRevoked(world, userId, ids);
  return ok({ success: true, revoked });
}

export const securityRoutes: readonly Route[] = [
  { method: 'POST', path: '/api/auth/change-password', handle: authed(changePassword) },
  { method: 'GET', path: '/api/auth/totp/status', handle: authed(totpStatus) },
  { method: 'POST', path: '/api/auth/totp/enroll', handle: authed(enroll) },
  { method: 'POST', path: '/api/auth/totp/confirm', handle: authed(confirm) },
  { method: 'POST', path: '/api/auth/totp/disable', handle: authed(disable) },
  { method: 'POST', path: '/api/auth/totp/recovery/regenerate', handle: authed(regenerate) },
  { method: 'GET', path: '/api/auth/sessions', handle: authed(listSessions) },
  { method: 'DELETE', path: '/api/auth/sessions/:id', handle: authed(revokeOne) },
  { method: 'POST', path: '/api/auth/logout-all', handle: authed(logoutAll) },
];
