import { describe, expect, it } from 'vitest';
import type { Channel, ChannelCategory } from '../../lib/records/types';
import { documentTitle } from '../boot/upkeep';
import { placeMenu } from './contextMenu';
import { pickChannel } from './navigation';

const ch = (id: string, type: string, position: number, categoryId?: string) =>
  ({ id, type, position, categoryId }) as unknown as Channel;
const cat = (id: string, position: number) => ({ id, position }) as unknown as ChannelCategory;

describe('pickChannel', () => {
  const categories = [cat('k2', 2), cat('k1', 1)];
  const channels = [ch('v', 'voice', 0, 'k1'), ch('t3', 'text', 3, 'k2'), ch('t1', 'text', 1, 'k2'), ch('u', 'text', 0)];
  it.each([
    ['the last visited channel when it exists', { channels, categories }, 't3', 't3'],
    ['the default channel when the last one is gone', { channels, categories, defaultChannelId: 'u' }, 'gone', 'u'],
    ['the first text channel of the first category that has one', { channels, categories }, undefined, 't1'],
    ['a text channel without a category next', { channels: [ch('v', 'voice', 0, 'k1'), ch('u', 'text', 0)], categories }, undefined, 'u'],
    ['a text channel under an unknown category next', { channels: [ch('v', 'voice', 0), ch('x', 'text', 0, 'uncategorized')], categories }, undefined, 'x'],
    ['the first channel otherwise', { channels: [ch('v', 'voice', 0, 'k1')], categories }, undefined, 'v'],
    ['null without channels', { channels: [], categories }, undefined, null],
  ])('%s', (_, server, last, expected) => {
    expect(pickChannel(server, last)).toBe(expected);
  });
});

describe('placeMenu', () => {
  it.each([
    [[100, 100], [100, 100]],
    [[1230, 100], [1280 - 208 - 8, 100]],
    [[100, 790], [100, 800 - 320 - 8]],
    [[2, 3], [8, 8]],
  ])('a menu opened at %j goes to %j in a 1280 x 800 window', ([x, y], [ex, ey]) => {
    expect(placeMenu(x!, y!, 1280, 800)).toEqual({ x: ex, y: ey });
  });
});

describe('documentTitle', () => {
  it.each([
    [3 + 2, '(5) Vornel'],
    [0, 'Vornel'],
  ])('%i unread -> %s', (unread, title) => {
    expect(documentTitle(unread)).toBe(title);
  });
});
