import { beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish } from '../../../i18n/catalogs';
import type { Message } from '../types';
import { callSentence, dateDividerLabel, editedLabel, replySummary, sendFailureText } from './texts';

beforeAll(activateEnglish);

const NOW = Date.parse('2026-03-10T12:00:00Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();

it.each([
  [undefined, '(edited)'],
  [ago(30_000), '(edited just now)'],
  [ago(5 * 60_000), '(edited 5m ago)'],
  [ago(3 * 3_600_000), '(edited 3h ago)'],
  [ago(2 * 86_400_000), '(edited 2d ago)'],
])('edited at %s reads %s', (editedAt, expected) => {
  expect(editedLabel(editedAt, NOW)).toBe(expected);
});

it.each([
  ['automod_blocked', undefined, 'Message blocked by auto-moderation.'],
  ['dm_privacy_blocked', 'Closed to strangers', 'Closed to strangers'],
  ['dm_privacy_blocked', undefined, "This user's privacy settings don't allow direct messages from you."],
  ['internal_error', undefined, 'Server error. Try again later.'],
  ['something_new', 'The server said so', 'The server said so'],
])('a failed send of type %s explains itself', (type, message, expected) => {
  expect(sendFailureText({ _errorType: type, _errorMessage: message })).toBe(expected);
});

describe('call sentences', () => {
  it.each([
    ['missed', false, 'Missed call from Bo'],
    ['missed', true, 'You called Bo (no answer)'],
    ['declined', true, 'Bo declined your call'],
    ['declined_incoming', true, 'You declined a call from Bo'],
    ['ringing', false, 'Bo is calling...'],
    ['cancelled', true, 'Cancelled call to Bo'],
    ['active', true, 'Call in progress with Bo'],
    ['whatever', true, 'Call with Bo'],
  ])('%s (outgoing %s): %s', (status, outgoing, expected) => {
    expect(callSentence({ status }, outgoing, 'Bo')).toBe(expected);
  });

  it.each([
    [undefined, 'Call from Bo that lasted a few seconds'],
    [59, 'Call from Bo that lasted a few seconds'],
    [60, 'Call from Bo that lasted 1 minute'],
    [185, 'Call from Bo that lasted 3 minutes'],
  ])('an ended call of %s s: %s', (duration, expected) => {
    expect(callSentence({ duration }, false, 'Bo')).toBe(expected);
  });
});

it.each([
  [{ content: 'hello <@u1>', mentions: [{ id: 'u1', username: 'ana' }] }, 'hello @ana'],
  [{ content: '', attachments: [{ url: 'x', filename: 'cat.PNG', size: 1 }] }, 'Image'],
  [{ content: '', attachments: [{ url: 'x', filename: 'clip', size: 1, contentType: 'video/mp4' }] }, 'Video'],
  [{ content: '', attachments: [{ url: 'x', filename: 'notes.txt', size: 1 }] }, 'Attachment'],
  [{ content: '', attachments: [{ url: 'x', filename: 'a.txt', size: 1 }, { url: 'y', filename: 'b.txt', size: 1 }] }, '2 Attachments'],
  [{ content: '', stickerIds: ['s1'] }, 'Sticker'],
  [{ content: '', embeds: [{ title: 'T'.repeat(60) }] }, `${'T'.repeat(50)}…`],
  [{ content: '', embeds: [{ url: 'https://x.y' }] }, 'Link'],
  [{ content: '  ' }, 'No content'],
] as [Partial<Message>, string][])('the reply summary of %j is %s', (message, expected) => {
  expect(replySummary({ content: '', ...message })).toBe(expected);
});

it('the date divider says Today and Yesterday, else the weekday and date', () => {
  const now = new Date(2026, 2, 10, 15, 0).getTime();
  expect(dateDividerLabel('2026-03-10', now)).toBe('Today');
  expect(dateDividerLabel('2026-03-09', now)).toBe('Yesterday');
  expect(dateDividerLabel('2026-03-02', now)).toMatch(/Monday/);
});
