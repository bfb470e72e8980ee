// A labelled text input with its hint and error, joined to the input for assistive technology.
import { useLingui } from '@lingui/react/macro';
import { useId, useState, type InputHTMLAttributes, type ReactNode, type Ref } from 'react';
import './theme.css';
import './Field.css';

export interface FieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'children'> {
  label: ReactNode;
  hint?: ReactNode;
  /** Marks the hint for styling, e.g. "taken" or "available". */
  hintStatus?: string;
  error?: ReactNode;
  /** In the input's row, after it. */
  trailing?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

export function Field({ label, hint, hintStatus, error, trailing, id, className, ref, ...input }: FieldProps) {
  const ownId = useId();
  const inputId = id ?? `${ownId}-input`;
  const hintId = `${ownId}-hint`;
  const errorId = `${ownId}-error`;
  const hasHint = hint !== undefined && hint !== null && hint !== false && hint !== '';
  const hasError = error !== undefined && error !== null && error !== false && error !== '';
  const describedBy = [hasError && errorId, hasHint && hintId].filter(Boolean).join(' ') || undefined;
  // One line under the input is always there, empty or not, so a message never moves what follows.
  // An error takes the line; the hint then stays for assistive technology only.
  return (
    <div className={className ? `vn-field ${className}` : 'vn-field'}>
      <label htmlFor={inputId} className="vn-field-label">
        {label}
      </label>
      <div className="vn-field-control">
        <input
          ref={ref}
          id={inputId}
          className="vn-field-input"
          aria-invalid={hasError || undefined}
          aria-describedby={describedBy}
          {...input}
        />
        {trailing}
      </div>
      <div className="vn-field-message-row">
        <span className="vn-field-message" aria-live="polite">
          {hasError && (
            <span id={errorId} className="vn-field-error">
              {error}
            </span>
          )}
          {hasHint && (
            <span
              id={hintId}
              className={hasError ? 'vn-field-hint vn-field-hint-hidden' : 'vn-field-hint'}
              data-status={hintStatus}
            >
              {hint}
            </span>
          )}
        </span>
      </div>
    </div>
  );
}

/** The show/hide switch of one or more password fields. */
function PasswordToggle({ shown, onToggle, controls }: { shown: boolean; onToggle: () => void; controls?: string }) {
  const { t } = useLingui();
  return (
    <button
      type="button"
      className="vn-password-toggle"
      aria-pressed={shown}
      aria-controls={controls}
      onClick={onToggle}
    >
      {shown ? t`Hide` : t`Show`}
    </button>
  );
}

export interface PasswordFieldProps extends Omit<FieldProps, 'type' | 'trailing'> {
  /** Given with `onShownChange`, the page owns the switch (fields that share one). */
  shown?: boolean;
  onShownChange?: (shown: boolean) => void;
  /** Without its own switch: a field that follows another field's switch. */
  withToggle?: boolean;
}

export function PasswordField({ shown, onShownChange, withToggle = true, id, ...field }: PasswordFieldProps) {
  const ownId = useId();
  const inputId = id ?? `${ownId}-password`;
  const [ownShown, setOwnShown] = useState(false);
  const visible = shown ?? ownShown;
  const toggle = () => {
    if (onShownChange) onShownChange(!visible);
    else setOwnShown(!visible);
  };
  return (
    <Field
      {...field}
      id={inputId}
      type={visible ? 'text' : 'password'}
      trailing={withToggle ? <PasswordToggle shown={visible} onToggle={toggle} controls={inputId} /> : undefined}
    />
  );
}
