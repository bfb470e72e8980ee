import { afterEach, beforeAll, expect, it } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { emojiIndex, loadEmojiIndex } from './emojiIndex';
import { countEmojiUse, emojiOptions } from './options';

beforeAll(activateEnglish);
afterEach(() => localStorage.clear());

const natives = (query: string) => emojiOptions(query, []).map((option) => option.displayText);

it('offers only the built-in emoji until the index has loaded', () => {
  expect(emojiIndex()).toBeNull();
  expect(natives('pizza')).toEqual([]);
});

it.each([
  ['pizza', '🍕', 'a name outside the built-in list'],
  ['satisfied', '😆', 'an older shortcode alias'],
  ['cook', '🔥', 'a keyword'],
  ['thumbsup', '👍', 'a keyword that reads like a shortcode'],
])('the loaded index finds "%s" (%s)', async (query, native) => {
  await expect(loadEmojiIndex()).resolves.toBe(true);
  expect(natives(query)).toContain(native);
});

it('offers at most 20 standard emoji, the most used first', async () => {
  await loadEmojiIndex();
  expect(emojiOptions('face', []).length).toBe(20);
  const last = emojiOptions('smil', []).at(-1);
  countEmojiUse(last!.key.slice('emoji:'.length));
  const options = emojiOptions('smil', []);
  expect(options[0]).toMatchObject({ key: last!.key, group: 'Frequently Used' });
  expect(options[1]?.group).toBe('Emoji');
});
