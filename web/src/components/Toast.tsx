// Short notices at the top right; each goes away on its own after a few seconds, unless the
// pointer or the focus is on it.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { proxy, useSnapshot } from 'valtio';
import { clock, type TimerHandle } from '../lib/clock';
import './theme.css';
import './Toast.css';

export type ToastKind = 'success' | 'error' | 'info';

interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

interface Countdown {
  handle: TimerHandle | null;
  startedAt: number;
  remaining: number;
}

export const TOAST_MS = 4_000;
export const toastState = proxy<{ toasts: Toast[] }>({ toasts: [] });
const countdowns = new Map<number, Countdown>();
let counter = 0;

function start(id: number, countdown: Countdown): void {
  countdown.startedAt = clock.now();
  countdown.handle = clock.setTimeout(() => dismissToast(id), countdown.remaining);
}

export function dismissToast(id: number): void {
  const countdown = countdowns.get(id);
  if (countdown) clock.clearTimeout(countdown.handle ?? undefined);
  countdowns.delete(id);
  const index = toastState.toasts.findIndex((toast) => toast.id === id);
  if (index >= 0) toastState.toasts.splice(index, 1);
}

/** Stops the toast's countdown, keeping the time it has left. */
export function pauseToast(id: number): void {
  const countdown = countdowns.get(id);
  if (!countdown || countdown.handle === null) return;
  clock.clearTimeout(countdown.handle);
  countdown.handle = null;
  countdown.remaining = Math.max(0, countdown.remaining - (clock.now() - countdown.startedAt));
}

export function resumeToast(id: number): void {
  const countdown = countdowns.get(id);
  if (countdown && countdown.handle === null) start(id, countdown);
}

export function showToast(text: string, kind: ToastKind = 'info'): number {
  counter += 1;
  const id = counter;
  toastState.toasts.push({ id, kind, text });
  const countdown: Countdown = { handle: null, startedAt: 0, remaining: TOAST_MS };
  countdowns.set(id, countdown);
  start(id, countdown);
  return id;
}

export const toast = {
  success: (text: string) => showToast(text, 'success'),
  error: (text: string) => showToast(text, 'error'),
  info: (text: string) => showToast(text, 'info'),
};

function ToastItem({ id, kind, text }: Toast) {
  const { t } = useLingui();
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const held = hovered || focused;
  useEffect(() => {
    if (held) pauseToast(id);
    else resumeToast(id);
  }, [held, id]);
  return (
    <div
      className={`vn-toast vn-toast-${kind}`}
      role={kind === 'error' ? 'alert' : 'status'}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <span className="vn-toast-text">{text}</span>
      <button type="button" className="vn-toast-close" aria-label={t`Close`} onClick={() => dismissToast(id)}>
        ×
      </button>
    </div>
  );
}

export function ToastArea({ top }: { top: number }) {
  const { toasts } = useSnapshot(toastState);
  return (
    <div className="vn-toast-area" style={{ top: top + 16 }}>
      {toasts.map((item) => (
        <ToastItem key={item.id} {...item} />
      ))}
    </div>
  );
}
