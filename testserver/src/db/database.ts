// Opens the world's SQLite database: foreign keys on, WAL for a file, migrations brought up to
// date. A database this server cannot read, or one written by a newer version, is never replaced:
// opening it fails with a message naming the file.
import Database from 'better-sqlite3';
import { MIGRATIONS, SCHEMA_VERSION } from './schema';

export type Db = Database.Database;

export const IN_MEMORY = ':memory:';

export type Opened = { ok: true; db: Db } | { ok: false; message: string };

function migrate(db: Db, from: number): void {
  for (const [index, sql] of MIGRATIONS.entries()) {
    const version = index + 1;
    if (version <= from) continue;
    db.transaction(() => {
      db.exec(sql);
      db.pragma(`user_version = ${version}`);
    })();
  }
}

function prepare(db: Db, path: string): string | null {
  if (db.pragma('quick_check', { simple: true }) !== 'ok') return `${path} is damaged`;
  const version = db.pragma('user_version', { simple: true }) as number;
  if (version > SCHEMA_VERSION) {
    return `${path} has schema version ${version}, newer than this server's ${SCHEMA_VERSION}`;
  }
  db.pragma('foreign_keys = ON');
  if (path !== IN_MEMORY) {
    db.pragma('journal_mode = WAL');
    // With the log, a power loss can only lose the last requests, never the file's consistency.
    db.pragma('synchronous = NORMAL');
  }
  migrate(db, version);
  return null;
}

export function openDatabase(path: string = IN_MEMORY): Opened {
  let db: Db | undefined;
  try {
    db = new Database(path);
    const refused = prepare(db, path);
    if (refused === null) return { ok: true, db };
    db.close();
    return { ok: false, message: `${refused}; it was left as it is` };
  } catch (error) {
    db?.close();
    const reason = error instanceof Error ? error.message : String(error);
    return { ok: false, message: `${path} cannot be read (${reason}); it was left as it is` };
  }
}
