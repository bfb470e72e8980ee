import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { pageOf, parsePageQuery, type PageQuery } from './history';
import { MessageStore, type MessageRecord } from './store';

const KEY = 'aaaaaaaaaaaaaaaaaaaaaaaa';
const NOW = Date.parse('2026-03-01T12:00:00.000Z');

function message(id: number, createdAt: string): MessageRecord {
  return {
    id: id.toString(16).padStart(24, '0'),
    channelId: KEY,
    createdAt,
    nonce: null,
    senderId: 'someone',
  } as MessageRecord;
}

/** A conversation whose messages all arrive within one millisecond of the clock. */
function sameMillisecond(count: number): { store: MessageStore; ids: string[] } {
  const store = new MessageStore();
  const records = Array.from({ length: count }, (_, i) =>
    message(count - i, store.nextTime(KEY, NOW)),
  );
  store.add(records);
  return { store, ids: records.map((record) => record.id) };
}

function walk(messages: readonly MessageRecord[], first: PageQuery, limit: number) {
  const seen: string[] = [];
  let query: PageQuery | null = first;
  while (query) {
    const page = pageOf(messages, query);
    assert.ok(page);
    const ids = page.messages.map((m) => m.id);
    if (query.kind === 'before') seen.unshift(...ids);
    else seen.push(...ids);
    const cursor: string | null = query.kind === 'before' ? page.before_ts : page.after_ts;
    query =
      page.hasMore && cursor !== null
        ? { kind: query.kind as 'before' | 'after', limit, ms: Date.parse(cursor) }
        : null;
  }
  return seen;
}

describe('message history pages', () => {
  test('messages created in one millisecond get their own times and page without holes', () => {
    const { store, ids } = sameMillisecond(120);
    const messages = store.list(KEY);
    assert.equal(new Set(messages.map((m) => m.createdAt)).size, 120);
    assert.deepEqual(
      messages.map((m) => m.id),
      ids,
    );
    const end = new Date(NOW + 1000).toISOString();
    assert.deepEqual(walk(messages, { kind: 'before', limit: 7, ms: Date.parse(end) }, 7), ids);
    assert.deepEqual(walk(messages, { kind: 'after', limit: 7, ms: 0 }, 7), ids);
  });

  test('a past time already taken moves back to a free millisecond', () => {
    const store = new MessageStore();
    const live = store.nextTime(KEY, NOW);
    const seeded = store.pastTime(KEY, NOW);
    assert.equal(Date.parse(live) - Date.parse(seeded), 1);
    assert.equal(Date.parse(store.nextTime(KEY, NOW - 5000)), NOW + 1);
  });

  test('seeded messages older than the stored ones are sorted in', () => {
    const store = new MessageStore();
    const late = message(1, store.nextTime(KEY, NOW));
    store.add([late]);
    const early = message(2, store.pastTime(KEY, NOW - 1000));
    store.add([early]);
    assert.deepEqual(
      store.list(KEY).map((m) => m.id),
      [early.id, late.id],
    );
  });

  const rejected: [string, string][] = [
    ['limit=0', 'limit'],
    ['limit=101', 'limit'],
    ['limit=ten', 'limit'],
    ['page=2', 'page'],
    ['before=yesterday', 'before'],
    ['after=', 'after'],
    ['before=2026-01-01T00:00:00Z&after=2026-01-01T00:00:00Z', 'only one'],
    ['page=1&around=aaaaaaaaaaaaaaaaaaaaaaaa', 'only one'],
  ];
  for (const [query, word] of rejected) {
    test(`the query "${query}" is refused`, () => {
      const parsed = parsePageQuery(new URLSearchParams(query));
      assert.equal(typeof parsed, 'string');
      assert.match(parsed as string, new RegExp(word));
    });
  }

  test('an ISO time with an offset is a cursor like its UTC form', () => {
    assert.deepEqual(parsePageQuery(new URLSearchParams('before=2026-03-01T13:00:00%2B01:00')), {
      kind: 'before',
      limit: 50,
      ms: NOW,
    });
  });
});
