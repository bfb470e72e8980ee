// Short notices at the top right; each goes away on its own after a few seconds.
import { proxy, useSnapshot } from 'valtio';
import { clock } from '../lib/clock';

export type ToastKind = 'success' | 'error' | 'info';

interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

const TOAST_MS = 4_000;
export const toastState = proxy<{ toasts: Toast[] }>({ toasts: [] });
let counter = 0;

export function dismissToast(id: number): void {
  const index = toastState.toasts.findIndex((toast) => toast.id === id);
  if (index >= 0) toastState.toasts.splice(index, 1);
}

export function showToast(text: string, kind: ToastKind = 'info'): number {
  counter += 1;
  const id = counter;
  toastState.toasts.push({ id, kind, text });
  clock.setTimeout(() => dismissToast(id), TOAST_MS);
  return id;
}

export const toast = {
  success: (text: string) => showToast(text, 'success'),
  error: (text: string) => showToast(text, 'error'),
  info: (text: string) => showToast(text, 'info'),
};

export function ToastArea({ top }: { top: number }) {
  const { toasts } = useSnapshot(toastState);
  return (
    <div className="toast-area" style={{ top: top + 16 }} aria-live="polite">
      {toasts.map(({ id, kind, text }) => (
        <div key={id} className={`toast toast-${kind}`} role="status" onClick={() => dismissToast(id)}>
          {text}
        </div>
      ))}
    </div>
  );
}
