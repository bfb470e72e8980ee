import { expect, it } from 'vitest';
import type { Message } from '../types';
import { isJumboEmoji, showsText } from './content';

it.each([
  [{ content: 'plain words' }, true],
  [{ content: '   ' }, false],
  [{ content: 'https://example.test/page', embeds: [{ title: 'Page' }] }, false],
  [{ content: 'https://example.test/page', embeds: [{ url: 'https://example.test/page' }] }, true],
  [{ content: 'see https://example.test/page', embeds: [{ title: 'Page' }] }, true],
  [{ content: 'https://example.test/a.gif' }, false],
  [{ content: 'https://example.test/a.mp4?x=1' }, false],
  [{ content: 'https://media.giphy.com/some/thing' }, false],
  [{ content: 'https://example.test/a.gif and words' }, true],
] as [Partial<Message>, boolean][])('text of %j is shown: %s', (message, expected) => {
  expect(showsText({ content: '', ...message })).toBe(expected);
});

it.each([
  ['🔥', true],
  ['👍🏽', true],
  ['👨‍👩‍👧', true],
  ['<:party:12345>', true],
  ['<a:party:12345>', true],
  ['🔥🔥', false],
  ['hi 🔥', false],
  ['1', false],
])('%s is one big emoji: %s', (content, expected) => {
  expect(isJumboEmoji(content)).toBe(expected);
});
