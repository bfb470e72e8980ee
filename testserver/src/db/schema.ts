// The world's schema: numbered migrations, applied in order inside one transaction each. The
// database's user_version is the number of the last one applied. Records keep their fields as one
// JSON document; the keys that rows are found and joined by are columns of their own.
export const MIGRATIONS: readonly string[] = [
  // 1: accounts, sign-in sessions and mail
  `CREATE TABLE users (id TEXT PRIMARY KEY, doc TEXT NOT NULL);
   CREATE TABLE credentials (
     id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, doc TEXT NOT NULL);
   CREATE TABLE sessions (
     id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     doc TEXT NOT NULL);
   CREATE TABLE refresh_tokens (
     id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
     doc TEXT NOT NULL);
   CREATE TABLE account_states (
     id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, doc TEXT NOT NULL);
   CREATE TABLE mail_tokens (
     id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     doc TEXT NOT NULL);
   CREATE TABLE outbox (id TEXT PRIMARY KEY, doc TEXT NOT NULL);
   CREATE TABLE oauth_clients (id TEXT PRIMARY KEY, doc TEXT NOT NULL);`,
  // 2: servers (roles, members, channels, unread counts) and messages
  `CREATE TABLE servers (
     id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id), doc TEXT NOT NULL);
   CREATE TABLE messages (
     id TEXT PRIMARY KEY, conversation TEXT NOT NULL, created_at TEXT NOT NULL,
     sender_id TEXT NOT NULL REFERENCES users(id),
     server_id TEXT REFERENCES servers(id) ON DELETE CASCADE, doc TEXT NOT NULL);
   CREATE INDEX messages_by_time ON messages (conversation, created_at, id);`,
  // 3: the pictures of profiles (avatar, banner, profile effect), kept as bytes
  `CREATE TABLE profile_files (
     id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
     kind TEXT NOT NULL, type TEXT NOT NULL, data BLOB NOT NULL, created_at TEXT NOT NULL);`,
  // 4: friend requests, friendships, blocks and notes, one kind-tagged document each
  `CREATE TABLE social (id TEXT PRIMARY KEY, doc TEXT NOT NULL);`,
];

export const SCHEMA_VERSION = MIGRATIONS.length;
