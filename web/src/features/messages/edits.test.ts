import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deleteMessage, editMessage } from './edits';
import {
  ME,
  message,
  readyBuffer,
  request,
  sent,
  settle,
  setUp,
  tearDown,
  windowAt,
  windowOf,
} from './sendTestKit';
import { messageState } from './state';

beforeEach(() => {
  setUp();
  readyBuffer('c1', [
    message('m1', 1),
    message('m2', 2, { senderId: ME, content: 'old' }),
    message('m3', 3),
  ]);
});
afterEach(tearDown);

const ids = (key = 'c1') => windowOf(key).map((m) => m.id);

describe('refusals', () => {
  it.each([
    ['no active conversation', null, 'm2', 'No active channel'],
    ['a conversation that is not loaded', 'c9', 'm2', 'Buffer not found'],
    ['a message not in the window', 'c1', 'zz', 'Message not found'],
  ])('%s', async (_name, active, id, error) => {
    messageState.activeChannelId = active;
    expect(await editMessage(id, 'x')).toEqual({ success: false, error });
    expect(await deleteMessage(id)).toEqual({ success: false, error });
    expect(sent).toHaveLength(0);
  });
});

describe('editMessage', () => {
  it('shows the new text at once and merges the answer, keeping the time', async () => {
    const done = editMessage('m2', 'new');
    await settle();
    expect(windowAt('c1', 1)).toMatchObject({ content: 'new', isEdited: true, _editing: true });
    expect(request(0)).toMatchObject({ path: '/update_message', body: { message_id: 'm2', content: 'new' } });
    request(0).answer(200, { id: 'm2', content: 'new!', createdAt: '2030-01-01T00:00:00Z', editedAt: 'e' });
    const result = await done;
    const edited = windowAt('c1', 1);
    expect(result).toMatchObject({ success: true, message: { content: 'new!' } });
    expect(edited).toMatchObject({ content: 'new!', isEdited: true, _editing: false, editedAt: 'e' });
    expect(edited.createdAt).toBe(message('m2', 2).createdAt);
    expect(edited.timestamp).toBe(message('m2', 2).createdAt);
  });

  it.each([
    ['a refusal', (r: (typeof sent)[0]) => r.answer(403, { message: 'Not yours' }), 'Not yours'],
    ['an answer without id', (r: (typeof sent)[0]) => r.answer(200, { success: false }), 'Edit failed'],
    ['a lost request', (r: (typeof sent)[0]) => r.drop(), 'Failed to fetch'],
  ])('%s restores the old text', async (_name, respond, error) => {
    const done = editMessage('m2', 'new');
    await settle();
    respond(request(0));
    expect(await done).toEqual({ success: false, error });
    const restored = windowAt('c1', 1);
    expect(restored).toMatchObject({ content: 'old', _editing: false });
    expect(restored.isEdited).toBeUndefined();
  });

  it('a direct conversation names the peer', async () => {
    readyBuffer('u-peer', [message('d1', 1, { senderId: ME })], true);
    messageState.activeChannelId = 'u-peer';
    void editMessage('d1', 'x');
    await settle();
    expect(request(0).body).toEqual({ message_id: 'd1', content: 'x', receiverId: 'u-peer' });
  });
});

describe('deleteMessage', () => {
  it('removes the message at once and keeps it out on success', async () => {
    const done = deleteMessage('m2');
    await settle();
    expect(ids()).toEqual(['m1', 'm3']);
    request(0).answer(200, { success: 'true' });
    expect(await done).toEqual({ success: true });
    expect(ids()).toEqual(['m1', 'm3']);
  });

  it.each([
    ['a refusal', (r: (typeof sent)[0]) => r.answer(403, { message: 'Missing permission' }), 'Missing permission'],
    ['an answer without success', (r: (typeof sent)[0]) => r.answer(200, {}), 'Delete failed'],
  ])('%s puts the message back in time order', async (_name, respond, error) => {
    const done = deleteMessage('m2');
    await settle();
    respond(request(0));
    expect(await done).toEqual({ success: false, error });
    expect(ids()).toEqual(['m1', 'm2', 'm3']);
  });

  it.each([
    ['the own message names the peer', ME, 'u-peer'],
    ["a message of someone else names its sender", 'u-x', 'u-x'],
  ])('direct: %s', async (_name, senderId, receiverId) => {
    readyBuffer('u-peer', [message('d1', 1, { senderId })], true);
    messageState.activeChannelId = 'u-peer';
    void deleteMessage('d1');
    await settle();
    expect(request(0).body).toEqual({ message_id: 'd1', receiverId });
  });
});
