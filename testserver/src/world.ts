// The server's state: the records (users, sign-in, mail, servers, messages), which db/persist.ts
// keeps in the database, and what lives only as long as the process: scripted failures and every
// request received.
import { MailStore } from './auth/mail';
import { DEFAULT_UPDATE, type UpdateChoice } from './update/manifest';
import { AuthStore } from './auth/store';
import { CallRegistry } from './calls/registry';
import { newId } from './ids';
import { IN_MEMORY, openDatabase, type Db } from './db/database';
import { WorldStore } from './db/persist';
import { MessageStore } from './messages/store';
import { ServerStore } from './servers/store';
import { SocialStore } from './social/store';
import { ActivityStore } from './users/activityStore';

function memoryDatabase(): Db {
  const opened = openDatabase(IN_MEMORY);
  if (!opened.ok) throw new Error(opened.message);
  return opened.db;
}

export interface SocialLink {
  platform: string;
  url: string;
  displayName: string;
}

export interface UserRecord {
  id: string;
  username: string;
  email: string;
  name: string;
  avatarUrl: string;
  bannerUrl: string;
  bio: string;
  customStatus: string;
  isOnline: boolean;
  isBot: boolean;
  statusType: string;
  /** Set once the user has set a custom status. */
  statusText?: string;
  statusEmoji?: string;
  registered: string;
  lastSeen: string;
  /** Set by the user's own profile update. */
  pronouns?: string;
  birthday?: string;
  primaryColor?: string;
  secondaryColor?: string;
  profileEffectUrl?: string;
  profileEffectOpacity?: number;
  socialLinks?: SocialLink[];
}

/** The status others see: an invisible user is offline to them, without a custom status. */
export function seenStatus(user: UserRecord): Pick<UserRecord, 'isOnline' | 'statusType' | 'statusText' | 'statusEmoji'> {
  if (user.statusType === 'invisible') return { isOnline: false, statusType: 'offline' };
  const { isOnline, statusType, statusText, statusEmoji } = user;
  return statusText === undefined ? { isOnline, statusType } : { isOnline, statusType, statusText, statusEmoji };
}

/** What other users may see of a user: everything but the e-mail address, and no invisibility. */
export function publicProfile(user: UserRecord) {
  const { email: _email, statusText: _text, statusEmoji: _emoji, ...profile } = user;
  return { ...profile, ...seenStatus(user), $id: user.id };
}

export interface Fault {
  method: string | null;
  path: string;
  status: number;
  retryAfter: string | null;
  message: string;
  type: string | null;
  remaining: number;
}

export type AuthSeen = 'none' | 'valid' | 'invalid';

export interface ReceivedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  origin: string | null;
  auth: AuthSeen;
  userId: string | null;
  contentType: string | null;
  body: unknown;
  status: number;
}

export class World {
  readonly users = new Map<string, UserRecord>();
  readonly auth = new AuthStore();
  readonly servers = new ServerStore();
  readonly messages = new MessageStore();
  readonly social = new SocialStore();
  /** Calls going on; kept in memory only (calls/registry.ts says why). */
  readonly calls = new CallRegistry();
  /** What users play now and played lately; in memory only (users/activityStore.ts says why). */
  readonly activities = new ActivityStore();
  /** Hands an event to the user's gateway connections; the gateway binds itself at start. */
  publish: (userId: string, event: string, payload: Record<string, unknown>) => void = () => {};
  readonly mail = new MailStore();
  faults: Fault[] = [];
  /** What the update endpoint publishes. */
  update: UpdateChoice = DEFAULT_UPDATE;
  received: ReceivedRequest[] = [];
  readonly store: WorldStore;

  /** The records in this database, by default a fresh one in memory. */
  constructor(db: Db = memoryDatabase()) {
    this.store = new WorldStore(db, this);
    this.store.load();
  }

  /** Forgets every record, to load them again; scripted failures and the request log stay. */
  clearRecords(): void {
    this.users.clear();
    this.auth.clear();
    this.mail.clear();
    this.servers.servers.clear();
    this.social.clear();
  }

  addUser(fields: { username: string; email: string; name: string }): UserRecord {
    const now = new Date().toISOString();
    const user: UserRecord = {
      id: newId(),
      ...fields,
      avatarUrl: '',
      bannerUrl: '',
      bio: '',
      customStatus: '',
      isOnline: false,
      isBot: false,
      statusType: 'offline',
      registered: now,
      lastSeen: now,
    };
    this.users.set(user.id, user);
    return user;
  }

  /** The next scripted failure for this request, used up by the call. */
  takeFault(method: string, path: string): Fault | null {
    const fault = this.faults.find(
      (f) => f.path === path && (f.method === null || f.method === method),
    );
    if (!fault) return null;
    fault.remaining -= 1;
    if (fault.remaining <= 0) this.faults = this.faults.filter((f) => f !== fault);
    return fault;
  }
}
