// Registration's companions on the local platform server: the e-mail outbox that tests read,
// address verification, password reset, onboarding completion and the OAuth2 authorize stand-in.
import { createHash, randomBytes } from 'node:crypto';
import { invalid, ok, type Reply } from '../http';
import { newId } from '../ids';
import { authed, isJsonObject, type AuthedContext, type RequestContext, type Route } from '../routes';
import type { UserRecord, World } from '../world';
import { refusal } from './routes';

export interface Mail {
  id: string;
  to: string;
  kind: 'verify-email' | 'reset-password';
  /** The web client's page the mail links to, whole, token included. */
  link: string;
  token: string;
  sentAt: string;
}

interface OneTimeToken {
  userId: string;
  kind: Mail['kind'];
  expiresAt: number;
}

const TOKEN_MS: Record<Mail['kind'], number> = {
  'verify-email': 24 * 3600 * 1000,
  'reset-password': 3600 * 1000,
};
const MIN_PASSWORD = 8;
const MAX_PASSWORD = 256;
const MAX_OUTBOX = 500;

function digest(token: string): string {
  return createHash('sha256').update(token).digest('hex');
}

/** The run command's web client, which it serves next to the platform server's port. */
export const DEFAULT_WEB_CLIENT_URL = 'http://127.0.0.1:8788';

/** Mail, one-time tokens and OAuth2 clients of one server; only token digests are kept. */
export class MailStore {
  /** Where the links in mails lead. */
  webClientUrl = DEFAULT_WEB_CLIENT_URL;
  readonly outbox: Mail[] = [];
  readonly unverified = new Set<string>();
  readonly tokens = new Map<string, OneTimeToken>();
  /** OAuth2 client id to its registered redirect addresses, matched exactly. */
  readonly oauthClients = new Map<string, string[]>();
  readonly grants: { clientId: string; userId: string; code: string }[] = [];

  clear(): void {
    this.outbox.length = 0;
    this.unverified.clear();
    this.tokens.clear();
    this.oauthClients.clear();
  }

  send(user: UserRecord, kind: Mail['kind'], now: number): void {
    const token = randomBytes(32).toString('base64url');
    this.tokens.set(digest(token), { userId: user.id, kind, expiresAt: now + TOKEN_MS[kind] });
    const page = kind === 'verify-email' ? '/verify-email' : '/reset-password';
    this.outbox.push({
      id: newId(),
      to: user.email,
      kind,
      link: `${this.webClientUrl}${page}?token=${encodeURIComponent(token)}`,
      token,
      sentAt: new Date(now).toISOString(),
    });
    if (this.outbox.length > MAX_OUTBOX) this.outbox.shift();
  }

  /** The user a live token of this kind names, which is then used up; or why there is none. */
  take(token: string, kind: Mail['kind'], now: number): { userId: string } | 'unknown' | 'expired' {
    const key = digest(token);
    const record = this.tokens.get(key);
    if (!record || record.kind !== kind) return 'unknown';
    this.tokens.delete(key);
    return record.expiresAt > now ? { userId: record.userId } : 'expired';
  }
}

function field(body: unknown, key: string): string {
  if (!isJsonObject(body)) return '';
  const value = body[key];
  return typeof value === 'string' ? value : '';
}

function userByEmail(world: World, email: string): UserRecord | undefined {
  const wanted = email.trim().toLowerCase();
  if (wanted === '') return undefined;
  for (const user of world.users.values()) if (user.email.toLowerCase() === wanted) return user;
  return undefined;
}

function resendVerification({ body, world, userId }: RequestContext): Reply {
  // Signed in, the mail goes to the caller; otherwise to the address given. The answer never
  // tells whether an address has an account.
  const user = userId ? world.users.get(userId) : userByEmail(world, field(body, 'email'));
  if (!userId && field(body, 'email') === '') {
    return refusal(400, 'INVALID_EMAIL', 'Email is required');
  }
  if (user && world.mail.unverified.has(user.id)) world.mail.send(user, 'verify-email', world.auth.now());
  return ok({ success: true, message: 'If the account needs it, a verification email was sent' });
}

function verifyEmail({ body, world }: RequestContext): Reply {
  const taken = world.mail.take(field(body, 'token'), 'verify-email', world.auth.now());
  if (taken === 'expired') return refusal(400, 'TOKEN_EXPIRED', 'This verification link has expired');
  if (taken === 'unknown') {
    return refusal(400, 'INVALID_TOKEN', 'This verification link is invalid or was already used');
  }
  world.mail.unverified.delete(taken.userId);
  return ok({ success: true, message: 'Email verified' });
}

function forgotPassword({ body, world }: RequestContext): Reply {
  const email = field(body, 'email');
  if (email.trim() === '') return refusal(400, 'INVALID_EMAIL', 'Email is required');
  const user = userByEmail(world, email);
  if (user) world.mail.send(user, 'reset-password', world.auth.now());
  return ok({ success: true, message: 'If an account exists, a reset link was sent' });
}

function resetPassword({ body, world }: RequestContext): Reply {
  const password = field(body, 'password');
  if (password.length < MIN_PASSWORD || password.length > MAX_PASSWORD) {
    return refusal(400, 'INVALID_PASSWORD', 'Password must be at least 8 characters long');
  }
  const taken = world.mail.take(field(body, 'token'), 'reset-password', world.auth.now());
  if (taken === 'expired') return refusal(400, 'TOKEN_EXPIRED', 'This reset link has expired');
  if (taken === 'unknown') return refusal(400, 'INVALID_TOKEN', 'This reset link is invalid or was already used');
  world.auth.setPassword(taken.userId, password);
  // Whoever held the old password loses their sessions.
  world.auth.revokeSessionsOf(taken.userId);
  return ok({ success: true, message: 'Password has been reset' });
}

function completeOnboarding({ world, userId }: AuthedContext): Reply {
  if (world.auth.gates.get(userId) === 'onboarding_incomplete') world.auth.gates.delete(userId);
  return ok({ success: true });
}

function errorPage(status: number, message: string): Reply {
  return { status, text: message };
}

function authorize({ url, world, tokens }: RequestContext): Reply {
  const query = url.searchParams;
  const clientId = query.get('client_id') ?? '';
  const redirectUri = query.get('redirect_uri') ?? '';
  const registered = world.mail.oauthClients.get(clientId);
  // Never redirect to an address the client did not register, not even to report an error.
  if (!registered || !registered.includes(redirectUri)) {
    return errorPage(400, 'Unknown client or redirect_uri');
  }
  const back = new URL(redirectUri);
  const state = query.get('state');
  if (state !== null) back.searchParams.set('state', state);
  const verified = tokens.verify(query.get('jwt') ?? '');
  const userId =
    verified.ok && world.users.has(verified.claims.uid) && world.auth.acceptsAccessToken(verified.claims)
      ? verified.claims.uid
      : null;
  if (query.get('response_type') !== 'code') {
    back.searchParams.set('error', 'unsupported_response_type');
  } else if (!userId) {
    back.searchParams.set('error', 'access_denied');
    back.searchParams.set('error_description', 'Sign-in required');
  } else {
    const code = randomBytes(16).toString('hex');
    world.mail.grants.push({ clientId, userId, code });
    back.searchParams.set('code', code);
  }
  return { status: 302, headers: { Location: back.toString() } };
}

export const mailRoutes: readonly Route[] = [
  { method: 'POST', path: '/api/auth/resend-verification', handle: resendVerification },
  { method: 'POST', path: '/api/auth/verify-email', handle: verifyEmail },
  { method: 'POST', path: '/api/auth/forgot-password', handle: forgotPassword },
  { method: 'POST', path: '/api/auth/reset-password', handle: resetPassword },
  { method: 'POST', path: '/api/auth/complete-onboarding', handle: authed(completeOnboarding) },
  { method: 'GET', path: '/oauth2/authorize', handle: authorize },
];

const CONTROL = '/__control/auth';

export const mailControlRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: `${CONTROL}/outbox`,
    handle({ url, world }) {
      const to = url.searchParams.get('to')?.toLowerCase();
      const mails = world.mail.outbox.filter((mail) => !to || mail.to.toLowerCase() === to);
      return ok({ mails });
    },
  },
  {
    method: 'POST',
    path: `${CONTROL}/oauth2-clients`,
    handle({ body, world }) {
      if (!isJsonObject(body) || typeof body.clientId !== 'string' || body.clientId === '') {
        return invalid('clientId is required');
      }
      const uris = body.redirectUris;
      if (!Array.isArray(uris) || !uris.every((u) => typeof u === 'string' && URL.canParse(u))) {
        return invalid('redirectUris must be a list of addresses');
      }
      world.mail.oauthClients.set(body.clientId, uris as string[]);
      return ok({ clientId: body.clientId, redirectUris: uris }, 201);
    },
  },
];
