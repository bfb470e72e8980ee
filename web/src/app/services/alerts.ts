// Alert dialogs built straight into the document, so any code (a store, a failed request) can ask
// without a view tree. Titles and texts are inserted as plain text.
import { t } from '@lingui/core/macro';

export type AlertIcon = 'info' | 'success' | 'error' | 'warning';

export interface AlertOptions {
  title?: string;
  text?: string;
  icon?: AlertIcon;
  showCancelButton?: boolean;
  confirmButtonText?: string;
  cancelButtonText?: string;
}

export interface AlertResult {
  isConfirmed: boolean;
  isDismissed: boolean;
  value: boolean;
}

const ICONS: readonly AlertIcon[] = ['info', 'success', 'error', 'warning'];

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string) {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function showAlert(options: AlertOptions = {}): Promise<AlertResult> {
  return new Promise((resolve) => {
    const overlay = element('div', 'alert-overlay');
    const dialog = element('div', 'alert-dialog');
    dialog.setAttribute('role', 'alertdialog');
    dialog.setAttribute('aria-modal', 'true');
    const icon = options.icon && ICONS.includes(options.icon) ? options.icon : null;
    if (icon) dialog.append(element('div', `alert-icon alert-icon-${icon}`));
    if (options.title) {
      const title = element('h2', 'alert-title', options.title);
      title.id = `alert-title-${Date.now()}`;
      dialog.setAttribute('aria-labelledby', title.id);
      dialog.append(title);
    }
    if (options.text) dialog.append(element('p', 'alert-text', options.text));
    const buttons = element('div', 'alert-buttons');
    const settle = (result: AlertResult) => {
      overlay.remove();
      resolve(result);
    };
    if (options.showCancelButton) {
      const cancel = element('button', 'alert-cancel', options.cancelButtonText ?? t`Cancel`);
      cancel.type = 'button';
      cancel.addEventListener('click', () => settle({ isConfirmed: false, isDismissed: true, value: false }));
      buttons.append(cancel);
    }
    const confirm = element('button', 'alert-confirm', options.confirmButtonText ?? t`OK`);
    confirm.type = 'button';
    confirm.addEventListener('click', () => settle({ isConfirmed: true, isDismissed: false, value: true }));
    buttons.append(confirm);
    dialog.append(buttons);
    overlay.append(dialog);
    document.body.append(overlay);
    confirm.focus();
  });
}

export function showSuccess(title?: string, text?: string): Promise<AlertResult> {
  return showAlert({ icon: 'success', title: title ?? t`Success!`, text });
}

export function showError(title?: string, text?: string): Promise<AlertResult> {
  return showAlert({ icon: 'error', title: title ?? t`Error!`, text: text ?? t`Something went wrong.` });
}

export function showConfirm(title: string, text?: string, confirmText?: string): Promise<AlertResult> {
  return showAlert({
    icon: 'warning',
    title,
    text,
    showCancelButton: true,
    confirmButtonText: confirmText ?? t`Yes`,
  });
}
