// Sign-in routes of the platform: registration, sign-in with an optional one-time code, refresh
// with rotation, sign-out, sessions, account deletion and restore; and their control calls.
import { invalid, notFound, ok, type Reply } from '../http';
import { isId } from '../ids';
import {
  authed,
  isJsonObject,
  type AuthedContext,
  type JsonObject,
  type RequestContext,
  type Route,
} from '../routes';
import type { TokenSigner } from '../tokens';
import { publicProfile, type UserRecord, type World } from '../world';
import type { AuthTiming, ScriptedRefresh, Session } from './store';
import { newTotpSecret, verifyTotp } from './totp';

const USERNAME = /^[a-zA-Z0-9_-]{1,32}$/;
export const EMAIL = /^[^\s@]{1,64}@[^\s@]{1,190}\.[^\s@]{1,60}$/;
const MIN_PASSWORD = 8;
const GATE_MESSAGES: Record<string, string> = {
  pending_verification: 'Your account is pending verification',
  account_disabled: 'Your account has been disabled',
  onboarding_incomplete: 'Please complete onboarding',
};
const MAX_PASSWORD = 256;
const BACKUP_CODE = /^[A-Fa-f0-9]{8}-?[A-Fa-f0-9]{8}$/;

/** Failure body whose `error` is the machine-readable code the web client branches on. */
export function refusal(
  status: number,
  code: string,
  message: string,
  extra: JsonObject = {},
): Reply {
  return { status, body: { success: false, error: code, message, type: code, ...extra } };
}

function text(body: unknown, key: string): string | undefined {
  if (!isJsonObject(body)) return undefined;
  const value = body[key];
  return typeof value === 'string' ? value : undefined;
}

export function findByEmail(world: World, email: string): UserRecord | undefined {
  const wanted = email.trim().toLowerCase();
  for (const user of world.users.values()) {
    if (user.email.toLowerCase() === wanted) return user;
  }
  return undefined;
}

function findByUsername(world: World, username: string): UserRecord | undefined {
  const wanted = username.toLowerCase();
  for (const user of world.users.values()) {
    if (user.username.toLowerCase() === wanted) return user;
  }
  return undefined;
}

function accessToken(tokens: TokenSigner, world: World, user: UserRecord, session: Session) {
  return tokens.sign(user, world.auth.timing.accessTokenSeconds, {
    sid: session.id,
    aal: session.aal,
  });
}

function signedIn(
  { world, tokens, userAgent }: Pick<RequestContext, 'world' | 'tokens' | 'userAgent'>,
  user: UserRecord,
  aal: Session['aal'],
): Reply {
  const { session, refreshToken } = world.auth.openSession(user.id, aal, userAgent);
  return ok({
    success: true,
    accessToken: accessToken(tokens, world, user, session),
    refreshToken,
    sessionId: session.id,
    profile: publicProfile(user),
  });
}

function register({ body, world }: RequestContext): Reply {
  const name = text(body, 'name')?.trim() ?? '';
  const username = text(body, 'username') ?? '';
  const email = text(body, 'email')?.trim() ?? '';
  const password = text(body, 'password') ?? '';
  if (password.length < MIN_PASSWORD || password.length > MAX_PASSWORD) {
    return refusal(400, 'INVALID_PASSWORD', 'Password must be at least 8 characters long');
  }
  if (!USERNAME.test(username)) return refusal(400, 'INVALID_USERNAME', 'Invalid username');
  if (!EMAIL.test(email))
    return refusal(400, 'INVALID_EMAIL', 'Please enter a valid email address');
  if (findByUsername(world, username)) {
    return refusal(409, 'USERNAME_TAKEN', 'That username is already taken');
  }
  if (findByEmail(world, email)) {
    return refusal(409, 'EMAIL_TAKEN', 'An account with that email already exists');
  }
  const user = world.addUser({ username, email, name: name.slice(0, 64) || username });
  world.auth.setPassword(user.id, password);
  // A new account signs in only once its address is confirmed through the mailed link, and then
  // meets onboarding first.
  world.mail.unverified.add(user.id);
  world.auth.gates.set(user.id, 'onboarding_incomplete');
  world.mail.send(user, 'verify-email', world.auth.now());
  return ok(
    {
      success: true,
      message: 'Account created! Check your email to verify your account, then sign in.',
      userId: user.id,
    },
    201,
  );
}

function login(context: RequestContext): Reply {
  const { body, world } = context;
  const email = text(body, 'email') ?? '';
  const password = text(body, 'password') ?? '';
  const code = text(body, 'totpCode');
  const user = findByEmail(world, email);
  if (!user || !world.auth.checkPassword(user.id, password)) {
    return refusal(401, 'INVALID_CREDENTIALS', 'Invalid email or password');
  }
  if (world.auth.disabled.has(user.id)) {
    return refusal(403, 'ACCOUNT_DISABLED', 'This account has been disabled');
  }
  if (world.mail.unverified.has(user.id)) {
    return refusal(403, 'EMAIL_NOT_VERIFIED', 'Please verify your email address before signing in.');
  }
  const credentials = world.auth.credentialsOf(user.id);
  let aal: Session['aal'] = 'aal1';
  if (credentials?.totpSecret) {
    if (code === undefined || code === '') {
      return ok({
        success: false,
        requires2FA: true,
        userId: user.id,
        message: '2FA verification required',
      });
    }
    if (BACKUP_CODE.test(code)) {
      if (!world.auth.useBackupCode(user.id, code)) {
        return refusal(401, 'INVALID_TOTP_CODE', 'Invalid two-factor code');
      }
    } else {
      const step = verifyTotp(
        credentials.totpSecret,
        code,
        world.auth.now(),
        credentials.lastTotpStep,
      );
      if (step === null) return refusal(401, 'INVALID_TOTP_CODE', 'Invalid two-factor code');
      credentials.lastTotpStep = step;
    }
    aal = 'aal2';
  }
  const pending = world.auth.pendingDeletions.get(user.id);
  if (pending) {
    return refusal(403, 'ACCOUNT_PENDING_DELETION', 'This account is scheduled for deletion.', {
      restoreToken: world.auth.issueRestoreToken(user.id),
      hardDeleteAt: pending.hardDeleteAt,
    });
  }
  return signedIn(context, user, aal);
}

function scriptedReply(scripted: ScriptedRefresh): Reply {
  if (scripted.body === 'empty') return { status: scripted.status };
  if (scripted.body === 'text') return { status: scripted.status, text: scripted.message };
  return refusal(scripted.status, scripted.error ?? `HTTP ${scripted.status}`, scripted.message);
}

function refresh({ body, world, tokens }: RequestContext): Reply {
  const scripted = world.auth.takeScriptedRefresh();
  if (scripted) return scriptedReply(scripted);
  const presented = text(body, 'refreshToken');
  const record = presented ? world.auth.findRefreshToken(presented) : undefined;
  if (!record) return refusal(401, 'INVALID_REFRESH_TOKEN', 'Invalid refresh token');
  const session = world.auth.sessions.get(record.sessionId);
  if (!session || session.revoked)
    return refusal(401, 'SESSION_REVOKED', 'Session has been revoked');
  const user = world.users.get(session.userId);
  if (!user) return refusal(401, 'USER_NOT_FOUND', 'User not found');
  if (world.auth.pendingDeletions.has(user.id)) {
    return refusal(401, 'ACCOUNT_DELETED', 'This account has been deleted');
  }
  if (world.auth.disabled.has(user.id)) {
    return refusal(403, 'ACCOUNT_DISABLED', 'This account has been disabled');
  }
  const now = world.auth.now();
  if (record.expiresAt <= now)
    return refusal(401, 'REFRESH_TOKEN_EXPIRED', 'Refresh token expired');
  if (record.rotatedAt !== null) {
    if (now - record.rotatedAt <= world.auth.timing.raceGraceMs) {
      return refusal(409, 'REFRESH_TOKEN_RACE', 'Refresh token was rotated by a parallel request');
    }
    // An old token long after its rotation means it leaked: the whole session ends.
    world.auth.revokeSession(session.id);
    return refusal(401, 'REFRESH_TOKEN_REVOKED', 'Refresh token reuse detected; session revoked');
  }
  record.rotatedAt = now;
  session.lastUsedAt = new Date(now).toISOString();
  return ok({
    success: true,
    accessToken: accessToken(tokens, world, user, session),
    refreshToken: world.auth.issueRefreshToken(session.id),
    sessionId: session.id,
  });
}

function logout(context: AuthedContext): Reply {
  const { world, userId } = context;
  const sessionId = text(context.body, 'sessionId') || context.sessionId;
  const session = sessionId ? world.auth.sessions.get(sessionId) : undefined;
  // Another user's session is treated as unknown: a caller can only end its own.
  if (!session || session.userId !== userId)
    return refusal(404, 'SESSION_NOT_FOUND', 'Session not found');
  world.auth.revokeSession(session.id);
  return ok({ success: true });
}

function deleteAccount({ body, world, userId }: AuthedContext): Reply {
  const user = world.users.get(userId);
  if (!user) return refusal(401, 'USER_NOT_FOUND', 'User not found');
  if (!world.auth.checkPassword(user.id, text(body, 'currentPassword') ?? '')) {
    return refusal(403, 'INVALID_PASSWORD', 'Current password is incorrect');
  }
  const owned = [...world.servers.servers.values()].filter((server) => server.ownerId === user.id);
  if (owned.length > 0) {
    return refusal(409, 'OWNS_SERVERS', 'Transfer or delete the servers you own first', {
      servers: owned.map(({ id, name, icon }) => ({ id, name, icon })),
    });
  }
  const pending = world.auth.scheduleDeletion(user.id);
  return ok({
    success: true,
    hardDeleteAt: pending.hardDeleteAt,
    graceDays: world.auth.timing.deletionGraceDays,
  });
}

function restoreAccount(context: RequestContext): Reply {
  const { body, world } = context;
  const token = text(body, 'restoreToken');
  const userId = token ? world.auth.restore(token) : null;
  const user = userId ? world.users.get(userId) : undefined;
  if (!user) return refusal(400, 'INVALID_RESTORE_TOKEN', 'Invalid or expired restore token');
  return signedIn(context, user, 'aal1');
}

export const authRoutes: readonly Route[] = [
  { method: 'POST', path: '/api/auth/register', handle: register },
  { method: 'POST', path: '/api/auth/login', handle: login },
  { method: 'POST', path: '/api/auth/refresh', handle: refresh },
  { method: 'POST', path: '/api/auth/logout', handle: authed(logout) },
  {
    method: 'GET',
    path: '/api/auth/status',
    handle: (context) => {
      if (!context.userId) return ok({ success: true, authenticated: false });
      const gate = context.world.auth.gates.get(context.userId);
      if (gate) return refusal(403, gate, GATE_MESSAGES[gate] ?? 'Access restricted');
      return ok({
        success: true,
        authenticated: true,
        userId: context.userId,
        sessionId: context.sessionId,
      });
    },
  },
  { method: 'POST', path: '/api/users/me/delete', handle: authed(deleteAccount) },
  { method: 'POST', path: '/api/users/me/restore', handle: restoreAccount },
  {
    method: 'GET',
    path: '/check_username',
    handle({ url, world }) {
      const username = url.searchParams.get('username');
      if (!username) return invalid('username is required');
      const user = findByUsername(world, username);
      return ok({
        success: true,
        exists: user !== undefined,
        username: user?.username ?? username,
      });
    },
  },
];

// Control calls: accounts with passwords (and a second factor), scripted refresh answers, session
// revocation and the timing constants.

function whole(value: unknown, min: number, max: number): number | undefined {
  return Number.isInteger(value) && (value as number) >= min && (value as number) <= max
    ? (value as number)
    : undefined;
}

function parseScriptedRefresh(body: JsonObject): ScriptedRefresh | string {
  const status = whole(body.status, 400, 599);
  if (status === undefined) return 'status must be from 400 to 599';
  const kind = body.body ?? 'json';
  if (kind !== 'json' && kind !== 'empty' && kind !== 'text')
    return 'body must be json, empty or text';
  const error = body.error ?? null;
  if (error !== null && typeof error !== 'string') return 'error must be text';
  const message = body.message ?? 'Scripted refresh answer';
  if (typeof message !== 'string') return 'message must be text';
  const times = body.times === undefined ? 1 : whole(body.times, 1, 1000);
  if (times === undefined) return 'times must be a whole number from 1 to 1000';
  return { status, body: kind, error, message, remaining: times };
}

const TIMING_LIMITS: Record<keyof AuthTiming, [number, number]> = {
  accessTokenSeconds: [1, 30 * 24 * 3600],
  refreshTokenSeconds: [1, 365 * 24 * 3600],
  raceGraceMs: [0, 3_600_000],
  deletionGraceDays: [1, 365],
};

const CONTROL = '/__control/auth';

export const authControlRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: `${CONTROL}/gate`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      if (!isId(body.userId) || !world.users.has(body.userId))
        return notFound('User');
      const type = body.type ?? null;
      if (type !== null && (typeof type !== 'string' || !(type in GATE_MESSAGES)))
        return invalid(`type must be null or one of ${Object.keys(GATE_MESSAGES).join(', ')}`);
      if (type === null) world.auth.gates.delete(body.userId);
      else world.auth.gates.set(body.userId, type);
      return ok({ userId: body.userId, type });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/users`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const username = text(body, 'username') ?? '';
      const password = text(body, 'password') ?? '';
      if (!USERNAME.test(username))
        return invalid('username must be 1 to 32 letters, digits, _ or -');
      if (password.length < MIN_PASSWORD) return invalid('password must be at least 8 characters');
      const email = text(body, 'email') ?? `${username}@example.invalid`;
      if (findByEmail(world, email) || findByUsername(world, username))
        return invalid('user exists');
      const user = world.addUser({ username, email, name: text(body, 'name') ?? username });
      world.auth.setPassword(user.id, password);
      let totpSecret: string | null = null;
      let backupCodes: string[] = [];
      if (body.totp === true) {
        totpSecret = newTotpSecret();
        world.auth.enableTotp(user.id, totpSecret);
        backupCodes = world.auth.issueBackupCodes(user.id);
      }
      return ok({ user, totpSecret, backupCodes }, 201);
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/refresh-answers`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const scripted = parseScriptedRefresh(body);
      if (typeof scripted === 'string') return invalid(scripted);
      world.auth.scriptedRefresh.push(scripted);
      return ok({ scripted }, 201);
    },
  },
  {
    method: 'DELETE',
    path: `${CONTROL}/refresh-answers`,
    handle({ world }) {
      world.auth.scriptedRefresh = [];
      return { status: 204 };
    },
  },
  {
    method: 'GET',
    path: `${CONTROL}/sessions`,
    handle({ url, world }) {
      const userId = url.searchParams.get('userId') ?? '';
      const sessions = [...world.auth.sessions.values()].filter((s) => s.userId === userId);
      return ok({ sessions });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/revoke`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      if (isId(body.sessionId))
        return ok({ revoked: world.auth.revokeSession(body.sessionId) ? 1 : 0 });
      if (isId(body.userId)) return ok({ revoked: world.auth.revokeSessionsOf(body.userId) });
      return invalid('sessionId or userId is required');
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/disable`,
    handle({ body, world }) {
      if (!isJsonObject(body) || !isId(body.userId) || !world.users.has(body.userId)) {
        return notFound('User');
      }
      world.auth.disabled.add(body.userId);
      return ok({ disabled: body.userId });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/timing`,
    handle({ body, world }) {
      if (!isJsonObject(body)) return invalid('Expected a JSON object');
      const next = { ...world.auth.timing };
      for (const [key, [min, max]] of Object.entries(TIMING_LIMITS) as [
        keyof AuthTiming,
        [number, number],
      ][]) {
        if (body[key] === undefined) continue;
        const value = whole(body[key], min, max);
        if (value === undefined)
          return invalid(`${key} must be a whole number from ${min} to ${max}`);
        next[key] = value;
      }
      world.auth.timing = next;
      return ok({ timing: next });
    },
  },
];
