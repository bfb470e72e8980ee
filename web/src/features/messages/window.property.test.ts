// Random operation sequences over a fake history: after each step the window and its side buffers
// must be a contiguous, ordered, duplicate-free run of the conversation within the size limits.
import { describe, expect, it, vi } from 'vitest';
import {
  fetchInitialMessages,
  fetchNewerMessages,
  fetchNewerOnReconnect,
  fetchOlderMessages,
  forceRefreshMessages,
  jumpToMessageFetch,
  prefetchNewerToBuffer,
  prefetchOlderToBuffer,
} from './history';
import { deleteRealtimeMessage, receiveRealtimeMessage } from './realtimeOps';
import { getBuffer } from './state';
import {
  fakeServer,
  msg,
  prng,
  type FakeServer,
  resetStore,
  useStoreFixture,
} from './storeTestKit';
import { MAX_BUFFER, MAX_VISIBLE, type ChannelBuffer } from './types';
import { insertNewerSide, insertOlderSide } from './window';

const KEY = 'c1';

useStoreFixture();

function buffer(): ChannelBuffer {
  const found = getBuffer(KEY);
  if (!found) throw new Error('buffer gone');
  return found;
}

function checkInvariants(server: FakeServer, step: string): void {
  const b = buffer();
  const older = b.olderBuffer.messages;
  const window = b.messages;
  const newer = b.newerBuffer.messages;
  const all = [...older, ...window, ...newer];
  const ids = all.map((m) => m.id);
  expect(new Set(ids).size, `${step}: duplicate ids`).toBe(ids.length);
  expect(window.length, `${step}: window size`).toBeLessThanOrEqual(MAX_VISIBLE);
  expect(older.length, `${step}: older side size`).toBeLessThanOrEqual(MAX_BUFFER);
  expect(newer.length, `${step}: newer side size`).toBeLessThanOrEqual(MAX_BUFFER);
  expect(window.every((m) => b._idSet.has(m.id)) && b._idSet.size === window.length).toBe(true);

  const position = new Map(server.conversation.map((m, i) => [m.id, i]));
  const index = (id: string) => {
    const at = position.get(id);
    if (at === undefined) throw new Error(`${step}: ${id} is not in the conversation`);
    return at;
  };
  // Ascending, contiguous, and each side on its own side of the window.
  const indexes = all.map((m) => index(m.id));
  for (let i = 1; i < indexes.length; i += 1) {
    expect(indexes[i], `${step}: hole or disorder after ${ids[i - 1]}`).toBe((indexes[i - 1] ?? 0) + 1);
  }
  const conversation = server.conversation;
  if (window.length > 0) {
    if (!b.hasMoreBefore) {
      expect(older.length, `${step}: older side without more`).toBe(0);
      expect(window[0]?.id, `${step}: claims the start`).toBe(conversation[0]?.id);
    }
    if (!b.hasMoreAfter) {
      expect(newer.length, `${step}: newer side at the live end`).toBe(0);
      expect(window.at(-1)?.id, `${step}: claims the live end`).toBe(conversation.at(-1)?.id);
    }
  }
  if (older.length > 0 && !b.olderBuffer.hasMore) {
    expect(older[0]?.id, `${step}: older side claims the start`).toBe(conversation[0]?.id);
  }
  if (newer.length > 0 && !b.newerBuffer.hasMore) {
    expect(newer.at(-1)?.id, `${step}: newer side claims the live end`).toBe(conversation.at(-1)?.id);
  }
}

type Op = [name: string, weight: number, run: (server: FakeServer, random: () => number) => unknown];

const OPS: Op[] = [
  ['older', 5, () => fetchOlderMessages(KEY)],
  ['newer', 5, () => fetchNewerMessages(KEY)],
  ['prefetch older', 2, () => prefetchOlderToBuffer(KEY)],
  ['prefetch newer', 2, () => prefetchNewerToBuffer(KEY)],
  ['timers', 2, () => vi.advanceTimersByTimeAsync(300)],
  [
    'realtime burst',
    4,
    (server, random) => {
      const count = 1 + Math.floor(random() * 60);
      for (let i = 0; i < count; i += 1) {
        const n = server.conversation.length === 0 ? 0 : Number(server.conversation.at(-1)?.id.slice(1)) + 1;
        const message = msg(n);
        server.conversation.push(message);
        receiveRealtimeMessage(KEY, message, false);
      }
    },
  ],
  [
    'instant insert',
    2,
    (_server, random) => {
      const b = buffer();
      if (random() < 0.5 && b.olderBuffer.messages.length > 0) insertOlderSide(b);
      else if (b.newerBuffer.messages.length > 0) insertNewerSide(b);
    },
  ],
  [
    'jump',
    2,
    (server, random) => {
      const target = server.conversation[Math.floor(random() * server.conversation.length)];
      return target ? jumpToMessageFetch(KEY, target.id, false) : undefined;
    },
  ],
  ['refresh', 1, () => forceRefreshMessages(KEY, false)],
  ['catch-up', 2, () => fetchNewerOnReconnect(KEY)],
  [
    'delete',
    2,
    (server, random) => {
      const b = buffer();
      const held = [...b.olderBuffer.messages, ...b.messages, ...b.newerBuffer.messages];
      const victim = held[Math.floor(random() * held.length)];
      if (!victim) return;
      server.conversation.splice(server.conversation.findIndex((m) => m.id === victim.id), 1);
      deleteRealtimeMessage(KEY, victim.id);
    },
  ],
];

const TOTAL_WEIGHT = OPS.reduce((sum, [, weight]) => sum + weight, 0);

function pick(random: () => number): Op {
  let roll = random() * TOTAL_WEIGHT;
  for (const op of OPS) {
    roll -= op[1];
    if (roll < 0) return op;
  }
  return OPS[0] as Op;
}

async function runSequence(seed: number, size: number, steps: number): Promise<void> {
  const random = prng(seed);
  const server = fakeServer(Array.from({ length: size }, (_, i) => msg(i)));
  await fetchInitialMessages(KEY, false);
  checkInvariants(server, `seed ${seed} start`);
  for (let step = 0; step < steps; step += 1) {
    const [name, , run] = pick(random);
    await run(server, random);
    await vi.advanceTimersByTimeAsync(0);
    checkInvariants(server, `seed ${seed} step ${step} (${name})`);
  }
}

// Thousands of store operations per case: a loaded machine takes them past the default 5 s.
describe('window invariants under random operations', { timeout: 30_000 }, () => {
  it.each([
    [1, 700],
    [2, 1200],
    [3, 60],
    [4, 0],
    [5, 49],
    [6, 2000],
    [7, 300],
    [8, 1000],
  ])('seed %i over %i messages', async (seed, size) => {
    await runSequence(seed, size, 160);
  });

  it('many short sequences', async () => {
    for (let seed = 100; seed < 130; seed += 1) {
      resetStore();
      await runSequence(seed, 150 + seed * 7, 40);
    }
  });
});
