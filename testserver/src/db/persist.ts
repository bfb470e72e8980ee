// Keeps the world's records in SQLite. The stores work on their records in memory, loaded once at
// start; every request runs in one transaction that ends by writing the records it changed, found
// by comparing each record's stored document with its current one (messages, too many to compare,
// report their own changes). A request that fails rolls back and the stores are loaded again, so
// neither the file nor memory keeps half of it.
import type { Statement } from 'better-sqlite3';
import type { Mail } from '../auth/mail';
import type { MessageRecord } from '../messages/store';
import type { ServerRecord } from '../servers/store';
import type { World } from '../world';
import type { Db } from './database';

interface Row {
  id: string;
  owner: string | null;
  doc: string;
}

interface Collection {
  /** A constant of this file, never input. */
  table: string;
  owned: boolean;
  rows(world: World): Iterable<Row>;
  restore(world: World, rows: readonly Row[]): void;
}

interface AccountState {
  gate?: string;
  disabled?: true;
  unverified?: true;
  pendingDeletion?: { hardDeleteAt: string; restoreDigest: string | null };
}

function row(id: string, value: unknown, owner: string | null = null): Row {
  return { id, owner, doc: JSON.stringify(value) };
}

function* accountStates(world: World): Iterable<Row> {
  const { auth, mail } = world;
  const ids = new Set([
    ...auth.gates.keys(),
    ...auth.disabled,
    ...auth.pendingDeletions.keys(),
    ...mail.unverified,
  ]);
  for (const id of ids) {
    const state: AccountState = {};
    const gate = auth.gates.get(id);
    if (gate !== undefined) state.gate = gate;
    if (auth.disabled.has(id)) state.disabled = true;
    if (mail.unverified.has(id)) state.unverified = true;
    const pending = auth.pendingDeletions.get(id);
    if (pending) state.pendingDeletion = pending;
    yield row(id, state);
  }
}

function restoreAccountState(world: World, id: string, state: AccountState): void {
  if (state.gate !== undefined) world.auth.gates.set(id, state.gate);
  if (state.disabled) world.auth.disabled.add(id);
  if (state.unverified) world.mail.unverified.add(id);
  if (state.pendingDeletion) world.auth.pendingDeletions.set(id, state.pendingDeletion);
}

type StoredServer = Omit<ServerRecord, 'memberRoles' | 'nicknames' | 'unread'> & {
  memberRoles: [string, string[]][];
  /** Absent from servers stored before members had nicknames. */
  nicknames?: [string, string][];
  unread: [string, [string, number][]][];
};

function encodeServer(server: ServerRecord): StoredServer {
  return {
    ...server,
    memberRoles: [...server.memberRoles],
    nicknames: [...server.nicknames],
    unread: [...server.unread].map(([userId, counts]) => [userId, [...counts]]),
  };
}

function decodeServer(doc: StoredServer): ServerRecord {
  return {
    ...doc,
    memberRoles: new Map(doc.memberRoles),
    nicknames: new Map(doc.nicknames ?? []),
    unread: new Map(doc.unread.map(([userId, counts]) => [userId, new Map(counts)])),
  };
}

const parse = <T>(r: Row) => JSON.parse(r.doc) as T;

interface StoredCredentials {
  salt: string;
  hash: string;
  totpSecret: string | null;
  lastTotpStep: number;
  backupDigests: string[];
}

const COLLECTIONS: readonly Collection[] = [
  {
    table: 'users',
    owned: false,
    rows: (world) => [...world.users.values()].map((user) => row(user.id, user)),
    restore: (world, rows) => rows.forEach((r) => world.users.set(r.id, parse(r))),
  },
  {
    table: 'credentials',
    owned: false,
    rows: (world) =>
      [...world.auth.credentials].map(([id, c]) =>
        row(id, {
          ...c,
          salt: c.salt.toString('hex'),
          hash: c.hash.toString('hex'),
          backupDigests: [...c.backupDigests],
        })),
    restore: (world, rows) =>
      rows.forEach((r) => {
        const c = parse<StoredCredentials>(r);
        world.auth.credentials.set(r.id, {
          ...c,
          salt: Buffer.from(c.salt, 'hex'),
          hash: Buffer.from(c.hash, 'hex'),
          backupDigests: new Set(c.backupDigests),
        });
      }),
  },
  {
    table: 'sessions',
    owned: true,
    rows: (world) => [...world.auth.sessions.values()].map((s) => row(s.id, s, s.userId)),
    restore: (world, rows) => rows.forEach((r) => world.auth.sessions.set(r.id, parse(r))),
  },
  {
    table: 'refresh_tokens',
    owned: true,
    rows: (world) => [...world.auth.refreshTokens].map(([d, t]) => row(d, t, t.sessionId)),
    restore: (world, rows) => rows.forEach((r) => world.auth.refreshTokens.set(r.id, parse(r))),
  },
  {
    table: 'account_states',
    owned: false,
    rows: accountStates,
    restore: (world, rows) => rows.forEach((r) => restoreAccountState(world, r.id, parse(r))),
  },
  {
    table: 'mail_tokens',
    owned: true,
    rows: (world) => [...world.mail.tokens].map(([d, t]) => row(d, t, t.userId)),
    restore: (world, rows) => rows.forEach((r) => world.mail.tokens.set(r.id, parse(r))),
  },
  {
    table: 'outbox',
    owned: false,
    rows: (world) => world.mail.outbox.map((mail) => row(mail.id, mail)),
    restore: (world, rows) => world.mail.outbox.push(...rows.map((r) => parse<Mail>(r))),
  },
  {
    table: 'oauth_clients',
    owned: false,
    rows: (world) => [...world.mail.oauthClients].map(([id, uris]) => row(id, uris)),
    restore: (world, rows) => rows.forEach((r) => world.mail.oauthClients.set(r.id, parse(r))),
  },
  {
    table: 'servers',
    owned: true,
    rows: (world) =>
      [...world.servers.servers.values()].map((s) => row(s.id, encodeServer(s), s.ownerId)),
    restore: (world, rows) =>
      rows.forEach((r) => world.servers.servers.set(r.id, decodeServer(parse(r)))),
  },
  {
    table: 'social',
    owned: false,
    rows: (world) => [...world.social.records()].map((r) => row(`${r.kind}:${r.id}`, r)),
    restore: (world, rows) => rows.forEach((r) => world.social.restore(parse(r))),
  },
];

interface Statements {
  select: Statement<[], Row>;
  upsert(r: Row): void;
  remove: Statement<[string]>;
}

function statementsOf(db: Db, { table, owned }: Collection): Statements {
  const owner = owned ? 'owner_id' : 'NULL';
  const upsert = db.prepare<Record<string, string | null>>(
    owned
      ? `INSERT INTO ${table} (id, owner_id, doc) VALUES (@id, @owner, @doc)
         ON CONFLICT(id) DO UPDATE SET owner_id = excluded.owner_id, doc = excluded.doc`
      : `INSERT INTO ${table} (id, doc) VALUES (@id, @doc)
         ON CONFLICT(id) DO UPDATE SET doc = excluded.doc`,
  );
  return {
    select: db.prepare(`SELECT id, ${owner} AS owner, doc FROM ${table} ORDER BY rowid`),
    upsert: (r) => {
      upsert.run(owned ? { ...r } : { id: r.id, doc: r.doc });
    },
    remove: db.prepare(`DELETE FROM ${table} WHERE id = ?`),
  };
}

interface MessageRow {
  doc: string;
}

type MessageColumns = [string, string, string, string, string | null, string];

interface Table {
  collection: Collection;
  sql: Statements;
  /** Each record's document as the database holds it. */
  stored: Map<string, string>;
}

export class WorldStore {
  private readonly tables: Table[];
  private readonly selectMessages: Statement<[], MessageRow>;
  private readonly upsertMessage: Statement<MessageColumns>;
  private readonly removeMessage: Statement<[string]>;

  constructor(
    readonly db: Db,
    private readonly world: World,
  ) {
    this.tables = COLLECTIONS.map((collection) => ({
      collection,
      sql: statementsOf(db, collection),
      stored: new Map(),
    }));
    this.selectMessages = db.prepare(
      'SELECT doc FROM messages ORDER BY conversation, created_at, id',
    );
    this.upsertMessage = db.prepare(
      `INSERT INTO messages (id, conversation, created_at, sender_id, server_id, doc)
       VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET doc = excluded.doc`,
    );
    this.removeMessage = db.prepare('DELETE FROM messages WHERE id = ?');
  }

  /** Replaces what the stores hold with what the database holds. */
  load(): void {
    this.world.clearRecords();
    for (const table of this.tables) {
      const rows = table.sql.select.all();
      table.collection.restore(this.world, rows);
      table.stored = new Map(rows.map((r) => [r.id, r.doc]));
    }
    const messages = this.selectMessages.all().map((r) => JSON.parse(r.doc) as MessageRecord);
    this.world.messages.load(messages);
  }

  /** Runs one request's work and writes what it changed, all in one transaction. */
  run<T>(work: () => T): T {
    try {
      return this.db.transaction(() => {
        this.db.pragma('defer_foreign_keys = ON');
        const result = work();
        this.write();
        return result;
      })();
    } catch (error) {
      this.load();
      throw error;
    }
  }

  private write(): void {
    for (const table of this.tables) {
      const current = new Map<string, string>();
      for (const r of table.collection.rows(this.world)) {
        current.set(r.id, r.doc);
        if (table.stored.get(r.id) !== r.doc) table.sql.upsert(r);
      }
      for (const id of table.stored.keys()) if (!current.has(id)) table.sql.remove.run(id);
      table.stored = current;
    }
    for (const [id, record] of this.world.messages.takeChanges()) {
      if (record === null) this.removeMessage.run(id);
      else {
        this.upsertMessage.run(
          id,
          record.channelId,
          record.createdAt,
          record.senderId,
          record.serverId,
          JSON.stringify(record),
        );
      }
    }
  }
}
