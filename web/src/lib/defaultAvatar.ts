// Default pictures for people without one, drawn locally so no avatar service sees who is shown.
import { createAvatar } from '@dicebear/core';
import * as adventurerNeutral from '@dicebear/adventurer-neutral';

const BACKGROUNDS = ['b6e3f4', 'c0aede', 'd1d4f9', 'ffd5dc', 'ffdfbf'];

// Drawing one costs a few milliseconds; a list of a hundred rows must not redraw them per render.
const cache = new Map<string, string>();

/** A data URI of the seed's avatar; the same seed always gives the same picture. */
export function getDefaultAvatar(seed: string): string {
  const key = seed || 'default';
  let uri = cache.get(key);
  if (!uri) {
    uri = createAvatar(adventurerNeutral, { seed: key, backgroundColor: BACKGROUNDS }).toDataUri();
    cache.set(key, uri);
  }
  return uri;
}

interface SeedFields {
  senderId?: unknown;
  $id?: unknown;
  id?: unknown;
  senderName?: unknown;
  name?: unknown;
  username?: unknown;
}

/** The seed of a record's default avatar: its first present id or name. */
export function avatarSeed(record: SeedFields): string {
  for (const value of [record.senderId, record.$id, record.id, record.senderName, record.name, record.username]) {
    if (typeof value === 'string' && value) return value;
  }
  return 'default';
}
