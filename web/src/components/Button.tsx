// The one button of the client. Busy keeps the button's width, shows a spinner and refuses presses.
import type { ButtonHTMLAttributes, Ref } from 'react';
import { Spinner } from './Spinner';
import './Button.css';

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'link';
export type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  busy?: boolean;
  /** Full width of its column. */
  block?: boolean;
  ref?: Ref<HTMLButtonElement>;
}

export function buttonClass(variant: ButtonVariant = 'secondary', size: ButtonSize = 'md', block = false): string {
  return `vn-button vn-button-${variant} vn-button-${size}${block ? ' vn-button-block' : ''}`;
}

export function Button({
  variant = 'secondary',
  size = 'md',
  busy = false,
  block = false,
  type = 'button',
  className,
  disabled,
  children,
  ref,
  ...rest
}: ButtonProps) {
  const classes = buttonClass(variant, size, block) + (className ? ` ${className}` : '');
  return (
    <button
      ref={ref}
      type={type}
      className={classes}
      disabled={disabled || busy}
      aria-busy={busy || undefined}
      {...rest}
    >
      {busy && <Spinner size="sm" />}
      {children}
    </button>
  );
}
