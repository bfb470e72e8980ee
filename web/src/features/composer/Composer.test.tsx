import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { toastState } from '../../components/Toast';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import type { User } from '../../lib/records/types';
import { socketService } from '../../realtime/socketService';
import { authState } from '../auth';
import { Composer, type ComposerMessage, type ComposerProps } from './Composer';
import { resetDrafts } from './drafts';
import { composerPorts } from './ports';

beforeAll(activateEnglish);

const openPicker = vi.fn();
let emitted: [string, unknown][];

beforeEach(() => {
  authState.user = { id: 'me', $id: 'me', name: 'Me', username: 'me' } as User;
  composerPorts.set({
    openExpressionPicker: openPicker,
    customEmoji: () => [],
    friends: () => [],
    suppressesEveryone: () => false,
  });
  openPicker.mockReset();
  emitted = [];
  vi.spyOn(socketService, 'emit').mockImplementation((event, payload) => {
    emitted.push([event, payload]);
    return true;
  });
  toastState.toasts = [];
});

afterEach(() => {
  cleanup();
  resetDrafts();
  localStorage.clear();
  authState.user = null;
  vi.useRealTimers();
});

type Host = Partial<ComposerProps> & { channelId?: string };

function Harness({ channelId = 'c1', editing = null, ...props }: Host & { editing?: ComposerMessage | null }) {
  const [reply, setReply] = useState<ComposerMessage | null>(null);
  const [edit, setEdit] = useState<ComposerMessage | null>(editing);
  return (
    <I18nProvider i18n={i18n}>
      <Composer
        currentChannel={{ id: channelId, name: 'general', serverId: null }}
        recipientId="peer"
        onSendMessage={async () => undefined}
        onEditMessage={async () => true}
        replyingToMessage={reply}
        setReplyingToMessage={setReply}
        editingMessage={edit}
        setEditingMessage={setEdit}
        {...props}
      />
    </I18nProvider>
  );
}

const field = () => screen.getByRole('combobox') as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(field(), { target: { value: text, selectionStart: text.length } });
const enter = () => fireEvent.keyDown(field(), { key: 'Enter' });
const toasts = () => toastState.toasts.map((entry) => entry.text);
const flush = () => act(async () => undefined);

describe('sending', () => {
  it('sends text commands as their text, unknown commands as typed, and /gif opens the GIF tab only', async () => {
    const onSendMessage = vi.fn(async (_text: string) => undefined);
    vi.useFakeTimers();
    render(<Harness onSendMessage={onSendMessage} />);
    for (const text of ['/shrug hi', '/dance now', '/gif cats']) {
      type(text);
      fireEvent.keyDown(field(), { key: 'Escape' });
      enter();
      await flush();
      vi.advanceTimersByTime(1_000);
    }
    expect(onSendMessage.mock.calls.map((call) => call[0])).toEqual(['hi ¯\\_(ツ)_/¯', '/dance now']);
    expect(openPicker).toHaveBeenCalledWith('c1', 'gif', expect.any(Function));
  });

  it('a second send within a second is ignored and its text stays', async () => {
    const onSendMessage = vi.fn(async () => undefined);
    render(<Harness onSendMessage={onSendMessage} />);
    type('one');
    enter();
    await flush();
    type('two');
    enter();
    await flush();
    expect(onSendMessage).toHaveBeenCalledTimes(1);
    expect(field().value).toBe('two');
  });

  it('a failed send puts the text back', async () => {
    render(<Harness onSendMessage={async () => Promise.reject(new Error('offline'))} />);
    type('keep me');
    enter();
    await flush();
    expect(field().value).toBe('keep me');
    expect(toasts()).toContain('Send Failed: Error sending. Please try again.');
  });

  it('a failed edit keeps the edit open with its text', async () => {
    const onEditMessage = vi.fn(async () => false);
    render(<Harness onEditMessage={onEditMessage} editing={{ id: 'm1', content: 'old' }} />);
    await flush();
    expect(field().value).toBe('old');
    type('new words');
    enter();
    await flush();
    expect(onEditMessage).toHaveBeenCalledWith('m1', 'new words');
    expect(field().value).toBe('new words');
    expect(screen.getByText('Editing message')).toBeTruthy();
  });
});

describe('files', () => {
  const paste = (files: File[]) => fireEvent.paste(field(), { clipboardData: { files } });

  it('refuses a pasted program and takes a picture', () => {
    render(<Harness />);
    paste([new File(['x'], 'setup.exe'), new File(['x'], 'shot.png')]);
    expect(toasts()).toEqual(['Unsupported File Type: The following file is not supported: setup.exe']);
    expect(screen.getByRole('list', { name: 'Attachments' }).textContent).toContain('shot.png');
  });

  it('previews a picture and names any other file; each can be removed', async () => {
    const made = vi.fn(() => 'blob:shot');
    Object.assign(URL, { createObjectURL: made, revokeObjectURL: vi.fn() });
    render(<Harness />);
    paste([new File(['x'], 'shot.png', { type: 'image/png' }), new File(['x'], 'notes.txt', { type: 'text/plain' })]);
    await flush();
    expect(screen.getByRole('img', { name: 'shot.png' }).getAttribute('src')).toBe('blob:shot');
    expect(screen.getByText('notes.txt')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove shot.png' }));
    expect(screen.queryByRole('img', { name: 'shot.png' })).toBeNull();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:shot');
  });

  it('uploads one by one and a cancel stops before the next file', async () => {
    let release: () => void = () => undefined;
    const signals: AbortSignal[] = [];
    const onFileChange = vi.fn((_file: File, _text: string, _reply: string | null, signal: AbortSignal) => {
      signals.push(signal);
      return new Promise<void>((resolve) => {
        release = resolve;
      });
    });
    render(<Harness onFileChange={onFileChange} />);
    paste([new File(['a'], 'a.txt'), new File(['b'], 'b.txt')]);
    type('both');
    enter();
    await flush();
    expect(screen.getByText('Uploading 1 of 2 files...')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel upload' }));
    expect(signals[0]?.aborted).toBe(true);
    await act(async () => release());
    expect(onFileChange).toHaveBeenCalledTimes(1);
    expect(onFileChange.mock.calls[0]?.[1]).toBe('both');
    expect(screen.queryByText(/Uploading/)).toBeNull();
  });

  it('an upload aborted by the cancel is no failure', async () => {
    const onFileChange = vi.fn(
      (_file: File, _text: string, _reply: string | null, signal: AbortSignal) =>
        new Promise<void>((_resolve, reject) => signal.addEventListener('abort', () => reject(new DOMException('Aborted', 'AbortError')))),
    );
    render(<Harness onFileChange={onFileChange} />);
    paste([new File(['a'], 'a.txt')]);
    enter();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel upload' }));
    await flush();
    expect(toasts()).toEqual([]);
    expect(screen.queryByText(/Uploading/)).toBeNull();
  });

  it('offers recording only where the host takes files', () => {
    const { unmount } = render(<Harness />);
    expect(screen.queryByRole('button', { name: 'Record voice message' })).toBeNull();
    unmount();
    render(<Harness onFileChange={async () => undefined} />);
    expect(screen.getByRole('button', { name: 'Record voice message' })).toBeTruthy();
  });
});

describe('autocomplete', () => {
  it('an emoji query outside the built-in list is answered once the emoji index loads', async () => {
    render(<Harness />);
    type('lunch :pizz');
    const option = await screen.findByRole('option', { name: /Pizza/ }, { timeout: 5_000 });
    fireEvent.mouseDown(option);
    expect(field().value).toBe('lunch 🍕 ');
  });
});

describe('drafts and typing', () => {
  it('brings a channel’s draft back after switching away and back', () => {
    const { rerender } = render(<Harness channelId="c1" />);
    type('for c1');
    rerender(<Harness channelId="c2" />);
    expect(field().value).toBe('');
    rerender(<Harness channelId="c1" />);
    expect(field().value).toBe('for c1');
  });

  it('signals a start every 3 s while typing and one stop 5 s after the last key', () => {
    vi.useFakeTimers();
    render(<Harness />);
    for (let i = 1; i <= 8; i += 1) {
      type('x'.repeat(i));
      vi.advanceTimersByTime(1_000);
    }
    expect(emitted.map(([event]) => event)).toEqual(['startDMTyping', 'startDMTyping', 'startDMTyping']);
    vi.advanceTimersByTime(4_000);
    expect(emitted.map(([event]) => event)).toEqual(['startDMTyping', 'startDMTyping', 'startDMTyping', 'stopDMTyping']);
    expect(emitted[0]?.[1]).toEqual({ recipientId: 'peer' });
  });
});
