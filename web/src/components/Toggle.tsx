// A checkbox and a switch, each with its label beside it.
import { useId, type InputHTMLAttributes, type ReactNode } from 'react';
import './Toggle.css';

export interface CheckboxProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type'> {
  label: ReactNode;
}

export function Checkbox({ label, id, className, ...input }: CheckboxProps) {
  const ownId = useId();
  const inputId = id ?? ownId;
  return (
    <label htmlFor={inputId} className={className ? `vn-checkbox ${className}` : 'vn-checkbox'}>
      <input id={inputId} type="checkbox" className="vn-checkbox-input" {...input} />
      <span className="vn-checkbox-label">{label}</span>
    </label>
  );
}

export interface SwitchProps {
  label: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}

export function Switch({ label, checked, onChange, disabled }: SwitchProps) {
  const labelId = useId();
  return (
    <div className="vn-switch-row">
      <span id={labelId} className="vn-switch-label">
        {label}
      </span>
      <button
        type="button"
        role="switch"
        className="vn-switch"
        aria-checked={checked}
        aria-labelledby={labelId}
        disabled={disabled}
        onClick={() => onChange(!checked)}
      >
        <span className="vn-switch-thumb" />
      </button>
    </div>
  );
}
