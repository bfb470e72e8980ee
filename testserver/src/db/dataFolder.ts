// The run command's data folder: the world's database and the key that signs access tokens, so
// sessions outlive a restart. Only its owner may read either.
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';

const KEY_BYTES = 32;

export interface DataFolder {
  database: string;
  tokenKey: Buffer;
  /** Whether this call made the database file: the run command's first start. */
  created: boolean;
}

export type Opened = { ok: true; folder: DataFolder } | { ok: false; message: string };

/** `$XDG_DATA_HOME/vornel-platform`, with XDG's default for an unset or relative value. */
export function defaultDataFolder(env: NodeJS.ProcessEnv = process.env): string {
  const given = env.XDG_DATA_HOME;
  const base = given?.startsWith('/') ? given : join(homedir(), '.local/share');
  return join(base, 'vornel-platform');
}

function tokenKeyIn(path: string): Buffer | string {
  if (!existsSync(path)) {
    const key = randomBytes(KEY_BYTES);
    writeFileSync(path, key, { mode: 0o600, flag: 'wx' });
    return key;
  }
  const key = readFileSync(path);
  if (key.length === KEY_BYTES) return key;
  return `${path} is not a ${KEY_BYTES}-byte key; it was left as it is`;
}

export function openDataFolder(dir: string): Opened {
  try {
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    chmodSync(dir, 0o700);
    const database = join(dir, 'world.db');
    const created = !existsSync(database);
    if (created) writeFileSync(database, '', { mode: 0o600, flag: 'wx' });
    chmodSync(database, 0o600);
    const key = tokenKeyIn(join(dir, 'token.key'));
    if (typeof key === 'string') return { ok: false, message: key };
    return { ok: true, folder: { database, tokenKey: key, created } };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}
