import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../../../i18n/catalogs';
import { apiFetch } from '../../../lib/api/apiFetch';
import { MessageSearchPanel } from './MessageSearchPanel';

vi.mock('../../../lib/api/apiFetch', () => ({ apiFetch: vi.fn() }));

beforeAll(activateEnglish);
afterEach(cleanup);

type Answer = { messages: { id: string; content: string; author: { displayName: string } }[]; total: number };

function deferred() {
  let resolve: (answer: Answer) => void = () => undefined;
  const promise = new Promise<Answer>((done) => (resolve = done));
  return { promise, resolve };
}

const answer = (...contents: string[]): Answer => ({
  messages: contents.map((content, i) => ({ id: `m${i}`, content, author: { displayName: 'Ana' } })),
  total: contents.length,
});

function panel(onClose = vi.fn(), onResultClick = vi.fn()) {
  render(
    <I18nProvider i18n={i18n}>
      <MessageSearchPanel isOpen onClose={onClose} channelId="c1" serverId="s1" channelName="general" onResultClick={onResultClick} />
    </I18nProvider>,
  );
  return { field: screen.getByRole('combobox', { name: 'Search' }), onClose, onResultClick };
}

const options = () => screen.queryAllByRole('option');

beforeEach(() => {
  vi.mocked(apiFetch).mockReset();
});

describe('the search panel', () => {
  it('arrows move through the suggestions and wrap; Tab applies the chosen one', () => {
    const { field } = panel();
    expect(options()).toHaveLength(8);
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(options()[7]!.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(options()[0]!.getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'Tab' });
    expect((field as HTMLInputElement).value).toBe('mentions:');
    expect(apiFetch).not.toHaveBeenCalled();
  });

  it('a single character sends nothing; Enter on two searches at once', async () => {
    vi.mocked(apiFetch).mockResolvedValue(answer('ab cd'));
    const { field } = panel();
    fireEvent.change(field, { target: { value: 'a' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(apiFetch).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'ab' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByRole('heading', { name: '1 result' })).toBeTruthy();
    const url = new URL(String(vi.mocked(apiFetch).mock.calls[0]![0]));
    expect(Object.fromEntries(url.searchParams)).toEqual({ q: 'ab', channel_id: 'c1', limit: '25', offset: '0', sort: 'newest' });
  });

  it('the answer of an older search is ignored', async () => {
    const first = deferred();
    const second = deferred();
    vi.mocked(apiFetch).mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { field } = panel();
    fireEvent.change(field, { target: { value: 'alpha' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    fireEvent.change(field, { target: { value: 'beta' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await act(async () => second.resolve(answer('beta two')));
    await act(async () => first.resolve(answer('alpha one', 'alpha three')));
    expect(screen.getByRole('heading', { name: '1 result' })).toBeTruthy();
    expect(screen.getByText('two', { exact: false })).toBeTruthy();
    expect(screen.queryByText('one', { exact: false })).toBeNull();
  });

  it('a failure shows its message and Try again searches again', async () => {
    vi.mocked(apiFetch).mockRejectedValueOnce(new Error('Search is down')).mockResolvedValueOnce(answer('back up'));
    const { field, onResultClick } = panel();
    fireEvent.change(field, { target: { value: 'back' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect((await screen.findByRole('alert')).textContent).toContain('Search is down');
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    fireEvent.click(await screen.findByRole('button', { name: /back up/ }));
    expect(onResultClick).toHaveBeenCalledWith(expect.objectContaining({ id: 'm0', senderName: 'Ana' }));
  });

  it('Escape closes the panel', () => {
    const { field, onClose } = panel();
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
