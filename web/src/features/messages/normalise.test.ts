import { describe, expect, it } from 'vitest';
import { normaliseHistoryPage, pageHasMore } from './normalise';

describe('history page normalisation', () => {
  it.each([
    ['the author wins', { author: { displayName: 'Nick', name: 'Pat', avatarUrl: 'a.png', isBot: true, serverTag: 'T' }, senderName: 'Old' },
      { senderName: 'Nick', senderAvatar: 'a.png', senderIsBot: true, senderServerTag: 'T' }],
    ['the author name without a display name', { author: { name: 'Pat' }, senderAvatar: 'own.png' },
      { senderName: 'Pat', senderAvatar: 'own.png', senderIsBot: false, senderUsername: null }],
    ['its own fields without an author', { senderName: 'Own', senderUsername: 'own', senderIsBot: true },
      { senderName: 'Own', senderUsername: 'own', senderIsBot: true, senderServerTagColor: null }],
    ['nothing at all', {}, { senderName: 'Unknown User', senderAvatar: null }],
  ])('sender fields: %s', (_case, fields, expected) => {
    const page = normaliseHistoryPage({ messages: [{ id: 'm1', content: '', createdAt: 'x', ...fields }] });
    expect(page.messages[0]).toMatchObject(expected);
  });

  it('stored file ids become numbered placeholders; server records stay otherwise', () => {
    const page = normaliseHistoryPage({
      messages: [
        { id: 'm1', attachmentIds: ['f1', 'f2'], attachments: [{ url: 'x' }] },
        { id: 'm2', attachmentIds: [], attachments: [{ url: 'kept' }] },
      ],
    });
    expect(page.messages[0]?.attachments).toEqual([
      { fileId: 'f1', filename: 'Attachment 1', fileSize: 0, mimeType: 'placeholder', url: null, isPlaceholder: true },
      { fileId: 'f2', filename: 'Attachment 2', fileSize: 0, mimeType: 'placeholder', url: null, isPlaceholder: true },
    ]);
    expect(page.messages[1]?.attachments).toEqual([{ url: 'kept' }]);
  });

  it.each([
    ['a missing flag on a full page means more', 50, undefined, true],
    ['a missing flag on a short page means no more', 49, undefined, false],
    ['the server flag wins', 50, false, false],
  ])('%s', (_case, count, hasMore, expected) => {
    const messages = Array.from({ length: count }, (_, i) => ({ id: `m${i}` }));
    expect(pageHasMore(normaliseHistoryPage({ messages, hasMore }))).toBe(expected);
  });

  it('records without an id are left out; a malformed answer is an empty page', () => {
    expect(normaliseHistoryPage({ messages: [{ content: 'x' }, null, { id: 'm1' }] }).messages).toHaveLength(1);
    expect(normaliseHistoryPage('oops')).toEqual({
      messages: [], full: false, hasMore: null, hasMoreBefore: null, hasMoreAfter: null, before_ts: null, after_ts: null,
    });
  });
});
