// Ready-made history: "Message 1" .. "Message N", oldest first, 1 s apart and ending just before
// now, written by the given authors in turn. Seeding tells nobody.
import type { UserRecord, World } from '../world';
import type { Place } from './access';
import { newMessage, PLAIN_FIELDS } from './record';
import type { MessageRecord } from './store';

const SPACING_MS = 1000;

/** One message of a scripted history: who wrote what, when, and of which kind. */
export interface ScriptedMessage {
  author: UserRecord;
  content: string;
  createdAtMs: number;
  messageType?: number | string;
  systemMessageData?: Record<string, unknown>;
  callData?: Record<string, unknown>;
}

export function seedMessages(
  world: World,
  place: Place,
  authors: readonly UserRecord[],
  count: number,
): MessageRecord[] {
  const now = Date.now();
  const records = Array.from({ length: count }, (_, i) => {
    const createdAt = world.messages.pastTime(place.key, now - (count - i) * SPACING_MS);
    const author = authors[i % authors.length] as UserRecord;
    return newMessage(place, author, createdAt, { ...PLAIN_FIELDS, content: `Message ${i + 1}` });
  });
  world.messages.add(records);
  return records;
}

/** A history of given messages, each at its own time (a taken time moves back by a millisecond). */
export function seedScript(
  world: World,
  place: Place,
  script: readonly ScriptedMessage[],
): MessageRecord[] {
  const records = script.map(({ author, content, createdAtMs, ...kind }) => {
    const createdAt = world.messages.pastTime(place.key, createdAtMs);
    return { ...newMessage(place, author, createdAt, { ...PLAIN_FIELDS, content }), ...kind };
  });
  const ordered = [...records].sort((a, b) => a.createdAt.localeCompare(b.createdAt));
  world.messages.add(ordered);
  return records;
}
