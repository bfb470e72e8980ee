import { describe, expect, it } from 'vitest';
import type { Message } from '../types';
import { groupMessages, localDay, messageTime, messageTypeNumber, timeCacheSize, type DisplayItem } from './grouping';

// Local wall-clock times, so the day boundaries hold in any time zone.
const local = (day: number, hour: number, minute: number, second = 0) =>
  new Date(2026, 0, day, hour, minute, second).toISOString();

let serial = 0;
function message(senderId: string, createdAt: string, partial: Partial<Message> = {}): Message {
  serial += 1;
  return { id: `m${serial}`, channelId: 'c1', senderId, senderName: senderId, content: 'hi', createdAt, ...partial };
}

/** Each item as a short word: "date:<day>" or the group's sender and size. */
const shape = (items: DisplayItem[]) =>
  items.map((item) => (item.type === 'date' ? `date:${item.date.slice(8)}` : `${item.group.senderId}×${item.group.messages.length}`));

describe('groupMessages', () => {
  const cases: [string, Message[], string[]][] = [
    ['one sender 4 minutes apart: one group', [message('ana', local(5, 9, 0)), message('ana', local(5, 9, 4))], ['date:05', 'ana×2']],
    ['exactly 5 minutes apart still joins', [message('ana', local(5, 9, 0)), message('ana', local(5, 9, 5))], ['date:05', 'ana×2']],
    ['6 minutes apart: two groups', [message('ana', local(5, 9, 0)), message('ana', local(5, 9, 6))], ['date:05', 'ana×1', 'ana×1']],
    [
      'the gap counts from the previous message, not the group start',
      [message('ana', local(5, 9, 0)), message('ana', local(5, 9, 4)), message('ana', local(5, 9, 8)), message('ana', local(5, 9, 12))],
      ['date:05', 'ana×4'],
    ],
    [
      'another sender starts a group',
      [message('ana', local(5, 9, 0)), message('bo', local(5, 9, 1)), message('ana', local(5, 9, 2))],
      ['date:05', 'ana×1', 'bo×1', 'ana×1'],
    ],
    [
      '23:59 and 00:01 of the next day: two days',
      [message('ana', local(5, 23, 59)), message('ana', local(6, 0, 1))],
      ['date:05', 'ana×1', 'date:06', 'ana×1'],
    ],
    [
      'a system message splits a sender run',
      [message('ana', local(5, 9, 0)), message('bo', local(5, 9, 1), { messageType: 7 }), message('ana', local(5, 9, 2))],
      ['date:05', 'ana×1', 'bo×1', 'ana×1'],
    ],
    [
      'a join and the same sender within a minute: both shown, two groups',
      [message('bo', local(5, 9, 0), { messageType: 7 }), message('bo', local(5, 9, 0, 30))],
      ['date:05', 'bo×1', 'bo×1'],
    ],
    [
      'replies (19) group like plain messages',
      [message('ana', local(5, 9, 0)), message('ana', local(5, 9, 1), { messageType: 19, replyToId: 'x' })],
      ['date:05', 'ana×2'],
    ],
    [
      'call rows stand alone',
      [message('ana', local(5, 9, 0), { messageType: 'call' }), message('ana', local(5, 9, 1))],
      ['date:05', 'ana×1', 'ana×1'],
    ],
    ['an unreadable time is left out', [message('ana', 'not a time'), message('ana', local(5, 9, 0))], ['date:05', 'ana×1']],
  ];
  it.each(cases)('%s', (_name, messages, expected) => {
    expect(shape(groupMessages(messages))).toEqual(expected);
  });

  it('date items name their local day, its first time and key; groups key on the nonce while present', () => {
    const first = message('ana', local(5, 9, 0), { id: 'real-1', nonce: 'temp_1_abcdefghi' });
    const items = groupMessages([first, message('bo', local(5, 9, 1), { id: 'b1' })]);
    expect(items[0]).toEqual({ type: 'date', date: localDay(Date.parse(local(5, 9, 0))), timestamp: local(5, 9, 0), key: `date-${localDay(Date.parse(local(5, 9, 0)))}` });
    expect(items.slice(1).map((item) => item.key)).toEqual(['group-temp_1_abcdefghi', 'group-b1']);
  });

  it('a group carries the first message sender fields', () => {
    const [, item] = groupMessages([
      message('ana', local(5, 9, 0), { senderName: 'Ana', senderAvatar: 'https://a/x.png', senderServerTag: 'GG', senderIsBot: true }),
      message('ana', local(5, 9, 1), { senderName: 'Renamed' }),
    ]);
    expect(item?.type === 'messages' && item.group).toMatchObject({
      senderId: 'ana',
      senderName: 'Ana',
      senderAvatar: 'https://a/x.png',
      senderServerTag: 'GG',
      senderIsBot: true,
    });
  });
});

describe('message kinds', () => {
  it.each([
    [{ messageType: 0 }, 0],
    [{}, 0],
    [{ messageType: 'system', systemMessageData: { type: 'pin_add' } }, 6],
    [{ messageType: 'system', systemMessageData: { type: 'user_join' } }, 7],
    [{ messageType: 'system', systemMessageData: { type: 'something' } }, -1],
    [{ messageType: '4' }, 4],
    [{ messageType: 'forwarded' }, -1],
  ] as [Partial<Message>, number][])('%j is %i', (fields, expected) => {
    expect(messageTypeNumber(fields)).toBe(expected);
  });
});

it('the time cache drops its 500 oldest entries when full', () => {
  for (let i = 0; i < 2_100; i += 1) messageTime(new Date(Date.UTC(2020, 0, 1, 0, 0, i)).toISOString());
  expect(timeCacheSize()).toBeLessThanOrEqual(2_000);
  expect(timeCacheSize()).toBeGreaterThan(1_500);
  expect(messageTime('garbage')).toBe(0);
});
