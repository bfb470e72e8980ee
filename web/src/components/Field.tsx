// A labelled text input with its hint and error, joined to the input for assistive technology.
import { useLingui } from '@lingui/react/macro';
import { useId, useState, type InputHTMLAttributes, type ReactNode, type Ref } from 'react';
import './theme.css';
import './Field.css';

export interface FieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'children'> {
  label: ReactNode;
  /** Beside the label and outside it, so it stays out of the input's name (a "Forgot it?" link). */
  aside?: ReactNode;
  hint?: ReactNode;
  /** Marks the hint for styling, e.g. "taken" or "available". */
  hintStatus?: string;
  error?: ReactNode;
  /** In the input's row, after it. */
  trailing?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

export function Field({ label, aside, hint, hintStatus, error, trailing, id, className, ref, ...input }: FieldProps) {
  const ownId = useId();
  const inputId = id ?? `${ownId}-input`;
  const hintId = `${ownId}-hint`;
  const errorId = `${ownId}-error`;
  const hasHint = hint !== undefined && hint !== null && hint !== false && hint !== '';
  const hasError = error !== undefined && error !== null && error !== false && error !== '';
  const describedBy = [hasError && errorId, hasHint && hintId].filter(Boolean).join(' ') || undefined;
  return (
    <div className={className ? `vn-field ${className}` : 'vn-field'}>
      <div className="vn-field-label-row">
        <label htmlFor={inputId} className="vn-field-label">
          {label}
        </label>
        {aside}
      </div>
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
      {hasHint && (
        <span id={hintId} className="vn-field-hint" data-status={hintStatus}>
          {hint}
        </span>
      )}
      {hasError && (
        <span id={errorId} className="vn-field-error">
          {error}
        </span>
      )}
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
