import { afterEach, beforeAll, expect, it } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import type { Channel } from '../../lib/records/types';
import { keyboardOpen } from './useKeyboardOpen';
import { channelOptions, commandOptions, countEmojiUse, emojiOptions, roleOptions } from './options';

beforeAll(activateEnglish);
afterEach(() => localStorage.clear());

const channel = (id: string, type: string, name = id) => ({ id, name, type, serverId: 's1' }) as unknown as Channel;
const CHANNELS = [channel('talk', 'text'), channel('news', 'announcement'), channel('lobby', 'voice'), channel('cam', 'video'), channel('stage', 'stage'), channel('cats', 'category')];

it('":fi" offers fire, ":f" nothing', () => {
  expect(emojiOptions('fi', []).map((o) => o.displayText)).toContain('🔥');
  expect(emojiOptions('f', [])).toEqual([]);
});

it('standard emoji are ordered by use and grouped as frequently used once chosen', () => {
  countEmojiUse('thumbs');
  countEmojiUse('sparkles');
  const options = emojiOptions('sp', []);
  expect(options[0]).toMatchObject({ key: 'emoji:sparkles', group: 'Frequently Used', displayText: '✨' });
});

it('custom emoji come first and insert their markup', () => {
  const options = emojiOptions('party', [{ id: 'e1', name: 'partyparrot', url: 'https://x/e1.gif', animated: true }]);
  expect(options[0]).toMatchObject({ actualText: '<a:partyparrot:e1>', group: 'Custom Emoji' });
});

it('"#!" offers only voice, video and stage channels; "#" the text kinds', () => {
  expect(channelOptions('', CHANNELS, true).map((o) => o.label)).toEqual(['#!lobby', '#!cam', '#!stage']);
  expect(channelOptions('', CHANNELS, false).map((o) => [o.label, o.actualText])).toEqual([
    ['#talk', '<#talk>'],
    ['#news', '<#news>'],
  ]);
});

it('roles insert their mention and wear only a safe colour', () => {
  const options = roleOptions('', [
    { id: 'r1', name: 'Mods', color: '#3366ff' },
    { id: 'r2', name: 'Sneaky', color: 'red; background: url(x)' },
  ]);
  expect(options.map((o) => [o.actualText, o.icon])).toEqual([
    ['<@&r1>', '#3366ff'],
    ['<@&r2>', '#99AAB5'],
  ]);
});

it('commands: all of them for an empty query, nick only in a server', () => {
  expect(commandOptions('', true)).toHaveLength(7);
  expect(commandOptions('', false)).toHaveLength(6);
  expect(commandOptions('shr', true)[0]?.label).toBe('/shrug');
});

it.each([
  [800, 650, false],
  [800, 649, true],
])('a window of %i px over a viewport of %i px: keyboard open %s', (windowHeight, viewport, open) => {
  expect(keyboardOpen(windowHeight, viewport)).toBe(open);
});
