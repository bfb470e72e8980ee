import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nProvider } from '@lingui/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { showAlert, showConfirm, showError } from './alerts';
import { closeContextMenu, ContextMenuHost, openContextMenu } from './contextMenu';
import { closeModal, ModalStack, modalState, openModal, type ModalProps } from './modals';

beforeAll(activateEnglish);
afterEach(() => {
  cleanup();
  modalState.stack.splice(0);
  closeContextMenu();
  document.body.replaceChildren();
});

const withI18n = (node: React.ReactNode) => render(<I18nProvider i18n={i18n}>{node}</I18nProvider>);

describe('alerts', () => {
  it('insert title and text as plain text and resolve by the button pressed', async () => {
    const confirmed = showAlert({ title: '<img src=x onerror=alert(1)>', text: '<b>bold</b>', icon: 'info' });
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByRole('heading').textContent).toBe('<img src=x onerror=alert(1)>');
    expect(screen.getByText('<b>bold</b>')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await expect(confirmed).resolves.toEqual({ isConfirmed: true, isDismissed: false, value: true });

    const cancelled = showConfirm('Delete?', 'Sure?');
    expect(screen.getByRole('alertdialog', { name: 'Delete?' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Yes' })).toBeTruthy();
    fireEvent.mouseDown(document.querySelector('.vn-dialog-backdrop')!);
    expect(screen.queryByRole('alertdialog')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await expect(cancelled).resolves.toEqual({ isConfirmed: false, isDismissed: true, value: false });
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.querySelector('.alert-host')).toBeNull();
  });

  it('a confirmation starts on Cancel, Escape cancels it, and the focus goes back', async () => {
    const opener = document.body.appendChild(document.createElement('button'));
    opener.focus();
    const answer = showConfirm('Delete Channel', 'This cannot be undone.', 'Delete');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await expect(answer).resolves.toEqual({ isConfirmed: false, isDismissed: true, value: false });
    expect(document.activeElement).toBe(opener);
  });

  it('showError has its default title and text', () => {
    void showError();
    expect(screen.getByRole('heading').textContent).toBe('Error!');
    expect(screen.getByText('Something went wrong.')).toBeTruthy();
  });
});

describe('modal stack', () => {
  function Named({ label, onClose }: ModalProps & { label: string }) {
    return (
      <div role="dialog" aria-label={label}>
        <button onClick={onClose}>close {label}</button>
      </div>
    );
  }

  it('renders newest last, closes an entry by its id or the top one without', async () => {
    render(<ModalStack />);
    let ids: string[] = [];
    await act(async () => {
      ids = ['a', 'b', 'c'].map((label) => openModal(Named, { label }));
    });
    expect(new Set(ids).size).toBe(3);
    expect(screen.getAllByRole('dialog').map((d) => d.getAttribute('aria-label'))).toEqual(['a', 'b', 'c']);
    await act(async () => closeModal(ids[0]));
    await act(async () => closeModal());
    expect(screen.getAllByRole('dialog').map((d) => d.getAttribute('aria-label'))).toEqual(['b']);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'close b' })));
    expect(screen.queryAllByRole('dialog')).toEqual([]);
    await act(async () => void openModal(Named, { label: 'd' }));
    expect(modalState.stack[0]!.id).not.toBe(ids[2]);
  });
});

describe('context menu', () => {
  it('opens at the pointer inside the window, focuses the first item, wraps with the arrows, closes on Escape', async () => {
    withI18n(<ContextMenuHost />);
    const event = new MouseEvent('contextmenu', { clientX: window.innerWidth - 50, clientY: 10, cancelable: true });
    await act(async () =>
      openContextMenu(event, () => ['one', 'two'].map((n) => <button key={n} role="menuitem">{n}</button>)),
    );
    expect(event.defaultPrevented).toBe(true);
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 208 - 8}px`);
    expect(document.activeElement?.textContent).toBe('one');
    fireEvent.keyDown(window, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toBe('two');
    fireEvent.keyDown(window, { key: 'ArrowDown' });
    expect(document.activeElement?.textContent).toBe('one');
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
