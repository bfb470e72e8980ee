import { I18nProvider } from '@lingui/react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish, i18n } from '../i18n/catalogs';
import { dismissToast, TOAST_MS, toast, ToastArea, toastState } from './Toast';

beforeAll(activateEnglish);
beforeEach(() => {
  vi.useFakeTimers();
  render(
    <I18nProvider i18n={i18n}>
      <ToastArea top={0} />
    </I18nProvider>,
  );
});
afterEach(() => {
  toastState.toasts.map(({ id }) => id).forEach(dismissToast);
  cleanup();
  vi.useRealTimers();
});

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const show = (make: () => number) => act(async () => void make());

describe('toasts', () => {
  it('announce errors as alerts and the others as status', async () => {
    await show(() => toast.error('Failed to join call'));
    await show(() => toast.success('Login successful!'));
    await show(() => toast.info('Redirecting to authorization...'));
    expect(screen.getByRole('alert').textContent).toContain('Failed to join call');
    expect(screen.getAllByRole('status').map((node) => node.textContent)).toEqual([
      expect.stringContaining('Login successful!'),
      expect.stringContaining('Redirecting to authorization...'),
    ]);
  });

  it('close with their close button, and on their own after a few seconds', async () => {
    await show(() => toast.info('one'));
    await show(() => toast.info('two'));
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[0]!);
    expect(toastState.toasts.map(({ text }) => text)).toEqual(['two']);
    await advance(TOAST_MS - 1);
    expect(toastState.toasts).toHaveLength(1);
    await advance(1);
    expect(toastState.toasts).toHaveLength(0);
  });

  const closeOf = (node: HTMLElement) => node.querySelector('button')!;
  it.each([
    ['the pointer', (node: HTMLElement) => fireEvent.mouseEnter(node), (node: HTMLElement) => fireEvent.mouseLeave(node)],
    ['the focus', (node: HTMLElement) => closeOf(node).focus(), (node: HTMLElement) => closeOf(node).blur()],
  ])('wait while %s is on them and then take only the time they had left', async (_what, hold, release) => {
    await show(() => toast.info('held'));
    await advance(1_000);
    const node = screen.getByRole('status');
    await act(async () => void hold(node));
    await advance(TOAST_MS * 3);
    expect(toastState.toasts).toHaveLength(1);
    await act(async () => void release(node));
    await advance(TOAST_MS - 1_000 - 1);
    expect(toastState.toasts).toHaveLength(1);
    await advance(1);
    expect(toastState.toasts).toHaveLength(0);
  });
});
