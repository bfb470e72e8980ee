// Alert dialogs in a root of their own beside the view tree, so any code (a store, a failed
// request) can ask without one. Titles and texts are rendered as plain text.
import { t } from '@lingui/core/macro';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { Dialog, type DialogAction } from '../../components/Dialog';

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
const CONFIRMED: AlertResult = { isConfirmed: true, isDismissed: false, value: true };
const DISMISSED: AlertResult = { isConfirmed: false, isDismissed: true, value: false };

export function showAlert(options: AlertOptions = {}): Promise<AlertResult> {
  return new Promise((resolve) => {
    const host = document.createElement('div');
    host.className = 'alert-host';
    document.body.append(host);
    const root = createRoot(host);
    const settle = (result: AlertResult) => {
      root.unmount();
      host.remove();
      resolve(result);
    };
    const confirm: DialogAction = {
      label: options.confirmButtonText ?? t`OK`,
      kind: 'primary',
      onSelect: () => settle(CONFIRMED),
    };
    // With a cancel button the cancel is the safe choice and holds the focus; Escape cancels.
    const actions: DialogAction[] = options.showCancelButton
      ? [{ label: options.cancelButtonText ?? t`Cancel`, kind: 'safe', onSelect: () => settle(DISMISSED) }, confirm]
      : [confirm];
    const icon = options.icon && ICONS.includes(options.icon) ? options.icon : null;
    flushSync(() =>
      root.render(
        <Dialog
          role="alertdialog"
          title={options.title || undefined}
          label={options.title ? undefined : options.text}
          className="alert-dialog"
          icon={icon && <div className={`vn-dialog-icon vn-dialog-icon-${icon}`} aria-hidden="true" />}
          actions={actions}
          onDismiss={() => settle(DISMISSED)}
        >
          {options.text && <p className="alert-text">{options.text}</p>}
        </Dialog>,
      ),
    );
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
