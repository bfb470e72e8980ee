import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Dialog, type DialogAction, type DialogActionKind } from './Dialog';

afterEach(cleanup);

const actionsOf = (kinds: DialogActionKind[], onSelect = () => {}): DialogAction[] =>
  kinds.map((kind) => ({ label: kind, kind, onSelect }));

function Opener({ actions, onDismiss }: { actions: DialogAction[]; onDismiss?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>open</button>
      {open && (
        <Dialog
          title="Delete Channel"
          actions={actions}
          onDismiss={() => {
            onDismiss?.();
            setOpen(false);
          }}
        >
          <p>Gone for good.</p>
        </Dialog>
      )}
    </>
  );
}

function openFromButton(actions: DialogAction[], onDismiss?: () => void) {
  render(<Opener actions={actions} onDismiss={onDismiss} />);
  const opener = screen.getByRole('button', { name: 'open' });
  opener.focus();
  fireEvent.click(opener);
  return { opener, dialog: screen.getByRole('dialog', { name: 'Delete Channel' }) };
}

describe('Dialog', () => {
  it.each<[DialogActionKind[], string]>([
    [['safe', 'danger'], 'safe'],
    [['danger', 'safe'], 'safe'],
    [['danger', 'primary'], 'primary'],
    [['primary'], 'primary'],
  ])('with actions %j focuses %s first', (kinds, focused) => {
    openFromButton(actionsOf(kinds));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: focused }));
  });

  it('focuses the panel itself when every action is destructive', () => {
    const { dialog } = openFromButton(actionsOf(['danger']));
    expect(document.activeElement).toBe(dialog);
  });

  it('closes on Escape without letting the key reach the window, and returns the focus', () => {
    const onDismiss = vi.fn();
    const windowKeys = vi.fn();
    window.addEventListener('keydown', windowKeys);
    const { opener } = openFromButton(actionsOf(['safe', 'danger']), onDismiss);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    window.removeEventListener('keydown', windowKeys);
    expect(onDismiss).toHaveBeenCalledOnce();
    expect(windowKeys).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('wraps Tab from the last control to the first and Shift+Tab from the first to the last', () => {
    openFromButton(actionsOf(['safe', 'plain', 'danger']));
    const [first, , last] = ['safe', 'plain', 'danger'].map((name) => screen.getByRole('button', { name }));
    last!.focus();
    fireEvent.keyDown(last!, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
  });

  it('takes the focus back when it lands outside, and keeps it on a press of the backdrop', () => {
    const onDismiss = vi.fn();
    const { opener } = openFromButton(actionsOf(['safe', 'danger']), onDismiss);
    opener.focus();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'safe' }));
    const backdrop = document.querySelector('.vn-dialog-backdrop')!;
    expect(fireEvent.mouseDown(backdrop)).toBe(false);
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it('a press of the backdrop dismisses when asked to', () => {
    const onDismiss = vi.fn();
    render(<Dialog title="Link" dismissOnBackdrop actions={actionsOf(['safe'])} onDismiss={onDismiss} />);
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onDismiss).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector('.vn-dialog-backdrop')!);
    expect(onDismiss).toHaveBeenCalledOnce();
  });

  it('only the innermost of two open dialogs answers Escape', async () => {
    const outer = vi.fn();
    const inner = vi.fn();
    render(
      <>
        <Dialog title="Outer" actions={actionsOf(['safe'])} onDismiss={outer} />
        <Dialog title="Inner" actions={[{ label: 'inner', kind: 'safe', onSelect: () => {} }]} onDismiss={inner} />
      </>,
    );
    await act(async () => screen.getByRole('button', { name: 'safe' }).focus());
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'inner' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(inner).toHaveBeenCalledOnce();
    expect(outer).not.toHaveBeenCalled();
  });
});
