import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { commandEffect, slashCommands } from './commands';
import { getDraft, resetDrafts, setDraft, useDraftsOf, draftKey } from './drafts';
import { ALLOWED_EXTENSIONS, chooseFiles, MAX_FILE_BYTES } from './files';
import { detectTrigger, insertOption } from './triggers';
import { encodeWav, formatDuration, pickVoiceBlob, voiceFileName } from './voice';

beforeAll(activateEnglish);

const file = (name: string, size = 10) => ({ name, size });

describe('file selection', () => {
  it('knows 95 extensions', () => expect(ALLOWED_EXTENSIONS.size).toBe(95));

  it.each([
    ['shot.PNG', 10, true],
    ['notes.tar.gz', 10, true],
    ['setup.exe', 10, false],
    ['README', 10, false],
    ['big.png', MAX_FILE_BYTES, true],
    ['big.png', MAX_FILE_BYTES + 1, false],
  ])('%s of %i bytes accepted: %s', (name, size, taken) => {
    expect(chooseFiles([file(name, size)], { canAttach: true }).accepted.length === 1).toBe(taken);
  });

  it('names every refused file, in one notice per reason', () => {
    const { accepted, refusals } = chooseFiles(
      [file('a.exe'), file('b.dll'), file('c.png', MAX_FILE_BYTES + 1), file('d.txt')],
      { canAttach: true },
    );
    expect(accepted.map((f) => f.name)).toEqual(['d.txt']);
    expect(refusals).toEqual([
      { title: 'Unsupported File Type', message: 'The following files are not supported: a.exe, b.dll' },
      { title: 'File Too Large', message: '1 file exceeds the 10MB limit.' },
    ]);
    expect(chooseFiles([file('a.exe')], { canAttach: true }).refusals[0]?.message).toBe(
      'The following file is not supported: a.exe',
    );
  });

  it('takes nothing without the right to attach', () => {
    expect(chooseFiles([file('a.png')], { canAttach: false })).toEqual({
      accepted: [],
      refusals: [{ title: 'Permission Denied', message: "You don't have permission to attach files in this channel." }],
    });
  });

  it('skips a dropped file that is already selected', () => {
    const chosen = new File(['x'], 'a.png', { lastModified: 5 });
    const same = new File(['x'], 'a.png', { lastModified: 5 });
    const other = new File(['x'], 'a.png', { lastModified: 6 });
    const { accepted } = chooseFiles([same, other], { canAttach: true, selected: [chosen], skipSelected: true });
    expect(accepted).toEqual([other]);
  });
});

describe('slash commands', () => {
  it.each([
    ['/shrug hi', { kind: 'send', text: 'hi ¯\\_(ツ)_/¯' }],
    ['/tableflip', { kind: 'send', text: ' (╯°□°)╯︵ ┻━┻' }],
    ['/unflip  calm ', { kind: 'send', text: 'calm ┬─┬ ノ( ゜-゜ノ)' }],
    ['/me waves', { kind: 'send', text: '*waves*' }],
    ['/spoiler the end', { kind: 'send', text: '||the end||' }],
    ['/gif cats', { kind: 'gif' }],
    ['/nick Ace', { kind: 'nick', nickname: 'Ace' }],
    ['/nick', { kind: 'nick', nickname: '' }],
    ['/dance now', null],
    ['hello /shrug', null],
  ])('%s in a server', (text, effect) => {
    expect(commandEffect(text, true)).toEqual(effect);
  });

  it('has no nick outside servers, where it is sent as typed', () => {
    expect(slashCommands(false).map((c) => c.name)).not.toContain('nick');
    expect(commandEffect('/nick Ace', false)).toBeNull();
  });
});

describe('triggers', () => {
  it.each([
    ['/sh', { type: 'command', query: 'sh', start: 0 }],
    ['/shrug x', null],
    ['hi :fi', { type: 'emoji', query: 'fi', start: 3 }],
    ['hi :f', null],
    ['a:fi', null],
    ['#!gen', { type: 'voice-channel', query: 'gen', start: 0 }],
    ['see #gen', { type: 'channel', query: 'gen', start: 4 }],
    ['hey @', { type: 'mention', query: '', start: 4 }],
    ['hey @bo_l', { type: 'mention', query: 'bo_l', start: 4 }],
    ['mail a@b', null],
  ])('%s', (before, trigger) => {
    expect(detectTrigger(before)).toEqual(trigger);
  });

  it('replaces the trigger with the option and a space, keeping what follows the caret', () => {
    const text = 'hi @bo and more';
    const trigger = detectTrigger('hi @bo')!;
    expect(insertOption(text, trigger, 6, '<@u1>')).toEqual({ text: 'hi <@u1>  and more', caret: 9 });
  });
});

describe('drafts', () => {
  afterEach(() => {
    resetDrafts();
    localStorage.clear();
    vi.useRealTimers();
  });

  it('are written 500 ms after the last change, under the user, and come back for that user only', () => {
    vi.useFakeTimers();
    useDraftsOf('ana');
    setDraft('c1', 'half a thought');
    setDraft('c2', '');
    vi.advanceTimersByTime(499);
    expect(localStorage.getItem(draftKey('ana'))).toBeNull();
    vi.advanceTimersByTime(1);
    expect(JSON.parse(localStorage.getItem(draftKey('ana'))!)).toEqual({ c1: 'half a thought' });

    useDraftsOf('bo');
    expect(getDraft('c1')).toBe('');
    useDraftsOf('ana');
    expect(getDraft('c1')).toBe('half a thought');
  });

  it('a change of user writes the pending draft under the old user', () => {
    vi.useFakeTimers();
    useDraftsOf('ana');
    setDraft('c1', 'pending');
    useDraftsOf('bo');
    setDraft('c1', 'mine');
    resetDrafts();
    expect(JSON.parse(localStorage.getItem(draftKey('ana'))!)).toEqual({ c1: 'pending' });
    expect(JSON.parse(localStorage.getItem(draftKey('bo'))!)).toEqual({ c1: 'mine' });
  });

  it('drop the key when the last draft empties, and read an unreadable key as none', () => {
    vi.useFakeTimers();
    localStorage.setItem(draftKey('ana'), '{not json');
    useDraftsOf('ana');
    expect(getDraft('c1')).toBe('');
    setDraft('c1', 'x');
    vi.advanceTimersByTime(500);
    setDraft('c1', '');
    vi.advanceTimersByTime(500);
    expect(localStorage.getItem(draftKey('ana'))).toBeNull();
  });

  it('are not kept without a signed-in user', () => {
    useDraftsOf(null);
    setDraft('c1', 'x');
    expect(getDraft('c1')).toBe('');
  });
});

describe('voice messages', () => {
  const blob = (size: number, type: string) => new Blob([new Uint8Array(size)], { type });

  it.each([
    ['audio/wav', 'voice-message-7.wav'],
    ['audio/ogg;codecs=opus', 'voice-message-7.ogg'],
    ['audio/webm;codecs=opus', 'voice-message-7.webm'],
  ])('a %s file is named %s', (type, name) => expect(voiceFileName(type, 7)).toBe(name));

  it('sends the WAV when it fits, else the compressed recording, else nothing', () => {
    const original = blob(10, 'audio/webm');
    const wav = blob(30, 'audio/wav');
    expect(pickVoiceBlob(original, wav, 40)).toBe(wav);
    expect(pickVoiceBlob(original, wav, 20)).toBe(original);
    expect(pickVoiceBlob(original, null, 20)).toBe(original);
    expect(pickVoiceBlob(original, wav, 5)).toBeNull();
  });

  it('encodes 16-bit little-endian PCM with a RIFF header', async () => {
    const left = new Float32Array([0, 1, -1]);
    const right = new Float32Array([0.5, 0, 0]);
    const wav = encodeWav({ numberOfChannels: 2, sampleRate: 44_100, length: 3, getChannelData: (c) => (c === 0 ? left : right) });
    const view = new DataView(await wav.arrayBuffer());
    const ascii = (at: number) => String.fromCharCode(...new Uint8Array(view.buffer, at, 4));
    expect([ascii(0), ascii(8), ascii(12), ascii(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect([view.getUint16(22, true), view.getUint32(24, true), view.getUint32(40, true)]).toEqual([2, 44_100, 12]);
    expect([view.getInt16(44, true), view.getInt16(46, true), view.getInt16(48, true), view.getInt16(52, true)]).toEqual([0, 16_383, 32_767, -32_768]);
    expect(wav.type).toBe('audio/wav');
  });

  it.each([[0, '0:00'], [9.7, '0:09'], [75, '1:15']])('%s s reads %s', (s, text) => expect(formatDuration(s)).toBe(text));
});
