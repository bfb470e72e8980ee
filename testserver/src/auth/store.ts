// Sign-in state of the local platform server: credentials, sessions and rotating refresh tokens.
// Secrets are kept only as derived values: passwords as scrypt hashes, refresh and restore tokens
// as SHA-256 digests. Only the TOTP secret must stay readable, to compute the expected code.
import { createHash, randomBytes, scryptSync, timingSafeEqual } from 'node:crypto';
import { newId } from '../ids';
import type { AccessClaims } from '../tokens';

export interface AuthTiming {
  accessTokenSeconds: number;
  refreshTokenSeconds: number;
  /** A refresh token presented again this soon after its rotation is a race, not a theft. */
  raceGraceMs: number;
  deletionGraceDays: number;
}

export const DEFAULT_TIMING: AuthTiming = {
  accessTokenSeconds: 900,
  refreshTokenSeconds: 30 * 24 * 3600,
  raceGraceMs: 10_000,
  deletionGraceDays: 14,
};

interface Credentials {
  salt: Buffer;
  hash: Buffer;
  totpSecret: string | null;
  lastTotpStep: number;
  /** Digests of the unused backup codes, in their canonical form (upper case, no dash). */
  backupDigests: Set<string>;
}

export interface Session {
  id: string;
  userId: string;
  aal: 'aal1' | 'aal2';
  createdAt: string;
  lastUsedAt: string;
  revoked: boolean;
  userAgent?: string | null;
}

interface RefreshRecord {
  sessionId: string;
  expiresAt: number;
  /** When the token was exchanged for the next one; null while it is the current one. */
  rotatedAt: number | null;
}

interface PendingDeletion {
  hardDeleteAt: string;
  restoreDigest: string | null;
}

/** A scripted answer of the refresh route, used up once per request. */
export interface ScriptedRefresh {
  status: number;
  /** "json" answers {success:false, error, message}; "empty" no body; "text" a plain-text body. */
  body: 'json' | 'empty' | 'text';
  error: string | null;
  message: string;
  remaining: number;
}

const SCRYPT_KEY_BYTES = 32;

function digest(token: string): string {
  return createHash('sha256').update(token).digest('hex');
}

function newSecretToken(): string {
  return randomBytes(32).toString('base64url');
}

export class AuthStore {
  timing: AuthTiming = { ...DEFAULT_TIMING };
  now: () => number = () => Date.now();
  readonly credentials = new Map<string, Credentials>();
  readonly sessions = new Map<string, Session>();
  readonly refreshTokens = new Map<string, RefreshRecord>();
  readonly pendingDeletions = new Map<string, PendingDeletion>();
  /** Users the status check stops at a review, disabled or onboarding page, by gate type. */
  readonly gates = new Map<string, string>();
  readonly disabled = new Set<string>();
  /** Secrets handed out by an enrolment that is not confirmed yet, by user. */
  readonly pendingTotp = new Map<string, string>();
  scriptedRefresh: ScriptedRefresh[] = [];

  /** Forgets every record; the timing and the scripted answers stay. */
  clear(): void {
    for (const map of [this.credentials, this.sessions, this.refreshTokens, this.pendingDeletions, this.gates, this.pendingTotp]) {
      map.clear();
    }
    this.disabled.clear();
  }

  setPassword(userId: string, password: string): void {
    const salt = randomBytes(16);
    const previous = this.credentials.get(userId);
    this.credentials.set(userId, {
      salt,
      hash: scryptSync(password, salt, SCRYPT_KEY_BYTES),
      totpSecret: previous?.totpSecret ?? null,
      lastTotpStep: previous?.lastTotpStep ?? 0,
      backupDigests: previous?.backupDigests ?? new Set(),
    });
  }

  checkPassword(userId: string, password: string): boolean {
    const entry = this.credentials.get(userId);
    if (!entry) return false;
    return timingSafeEqual(scryptSync(password, entry.salt, SCRYPT_KEY_BYTES), entry.hash);
  }

  /** Turns the second factor on with this shared secret. */
  enableTotp(userId: string, secret: string): void {
    const entry = this.credentials.get(userId);
    if (entry) entry.totpSecret = secret;
  }

  /** Turns the second factor off; its backup codes go with it. */
  disableTotp(userId: string): void {
    const entry = this.credentials.get(userId);
    if (!entry) return;
    entry.totpSecret = null;
    entry.backupDigests = new Set();
  }

  /** Ten new backup codes, shown once; the old ones stop working. */
  issueBackupCodes(userId: string): string[] {
    const entry = this.credentials.get(userId);
    if (!entry) return [];
    const codes = Array.from({ length: 10 }, () => {
      const hex = randomBytes(8).toString('hex').toUpperCase();
      return `${hex.slice(0, 8)}-${hex.slice(8)}`;
    });
    entry.backupDigests = new Set(codes.map((code) => digest(code.replace('-', ''))));
    return codes;
  }

  /** Whether the code is an unused backup code of the user; it is then used up. */
  useBackupCode(userId: string, code: string): boolean {
    const entry = this.credentials.get(userId);
    const key = digest(code.replace('-', '').toUpperCase());
    if (!entry?.backupDigests.has(key)) return false;
    entry.backupDigests.delete(key);
    return true;
  }

  credentialsOf(userId: string): Credentials | undefined {
    return this.credentials.get(userId);
  }

  openSession(
    userId: string,
    aal: Session['aal'],
    userAgent: string | null = null,
  ): { session: Session; refreshToken: string } {
    const at = new Date(this.now()).toISOString();
    const session: Session = {
      id: newId(),
      userId,
      aal,
      createdAt: at,
      lastUsedAt: at,
      revoked: false,
      userAgent,
    };
    this.sessions.set(session.id, session);
    return { session, refreshToken: this.issueRefreshToken(session.id) };
  }

  issueRefreshToken(sessionId: string): string {
    const token = newSecretToken();
    this.refreshTokens.set(digest(token), {
      sessionId,
      expiresAt: this.now() + this.timing.refreshTokenSeconds * 1000,
      rotatedAt: null,
    });
    return token;
  }

  findRefreshToken(token: string): RefreshRecord | undefined {
    return this.refreshTokens.get(digest(token));
  }

  revokeSession(sessionId: string): boolean {
    const session = this.sessions.get(sessionId);
    if (!session || session.revoked) return false;
    session.revoked = true;
    return true;
  }

  revokeSessionsOf(userId: string): number {
    let count = 0;
    for (const session of this.sessions.values()) {
      if (session.userId === userId && this.revokeSession(session.id)) count += 1;
    }
    return count;
  }

  activeSessionsOf(userId: string): Session[] {
    return [...this.sessions.values()].filter((s) => s.userId === userId && !s.revoked);
  }

  /** Access tokens die with their session and with an account that is disabled or being deleted. */
  acceptsAccessToken(claims: AccessClaims): boolean {
    if (this.disabled.has(claims.uid) || this.pendingDeletions.has(claims.uid)) return false;
    if (claims.sid === undefined) return true;
    const session = this.sessions.get(claims.sid);
    return session !== undefined && !session.revoked && session.userId === claims.uid;
  }

  scheduleDeletion(userId: string): PendingDeletion {
    const hardDeleteAt = new Date(
      this.now() + this.timing.deletionGraceDays * 24 * 3600 * 1000,
    ).toISOString();
    const pending = { hardDeleteAt, restoreDigest: null };
    this.pendingDeletions.set(userId, pending);
    this.revokeSessionsOf(userId);
    return pending;
  }

  /** A new restore token for a pending deletion; only the digest is kept. */
  issueRestoreToken(userId: string): string | null {
    const pending = this.pendingDeletions.get(userId);
    if (!pending) return null;
    const token = newSecretToken();
    pending.restoreDigest = digest(token);
    return token;
  }

  /** The user whose deletion the token cancels, which is then cancelled; null when none or when
   * the grace period is over. */
  restore(restoreToken: string): string | null {
    const wanted = digest(restoreToken);
    for (const [userId, pending] of this.pendingDeletions) {
      if (pending.restoreDigest === wanted) {
        if (Date.parse(pending.hardDeleteAt) <= this.now()) return null;
        this.pendingDeletions.delete(userId);
        return userId;
      }
    }
    return null;
  }

  takeScriptedRefresh(): ScriptedRefresh | null {
    const next = this.scriptedRefresh[0];
    if (!next) return null;
    next.remaining -= 1;
    if (next.remaining <= 0) this.scriptedRefresh.shift();
    return next;
  }
}
