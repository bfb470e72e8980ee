// The password form's rules and the texts of its failures.
import { t } from '@lingui/core/macro';

export interface PasswordRule {
  label: () => string;
  failure: () => string;
  test: (password: string) => boolean;
}

/** Tested in this order; the first that fails names the error. */
export const PASSWORD_RULES: readonly PasswordRule[] = [
  {
    label: () => t`8+ characters`,
    failure: () => t`Password must be at least 8 characters long`,
    test: (p) => p.length >= 8,
  },
  {
    label: () => t`Lowercase letter`,
    failure: () => t`Password must contain at least one lowercase letter`,
    test: (p) => /[a-z]/.test(p),
  },
  {
    label: () => t`Uppercase letter`,
    failure: () => t`Password must contain at least one uppercase letter`,
    test: (p) => /[A-Z]/.test(p),
  },
  {
    label: () => t`One number`,
    failure: () => t`Password must contain at least one number`,
    test: (p) => /[0-9]/.test(p),
  },
];

export interface PasswordFields {
  currentPassword: string;
  newPassword: string;
  confirmPassword: string;
}

/** Why the form may not be sent, or null. */
export function passwordFormError({ currentPassword, newPassword, confirmPassword }: PasswordFields): string | null {
  if (!currentPassword) return t`Current password is required`;
  const broken = PASSWORD_RULES.find((rule) => !rule.test(newPassword));
  if (broken) return broken.failure();
  if (newPassword !== confirmPassword) return t`New passwords do not match`;
  if (newPassword === currentPassword) return t`New password must be different from current password`;
  return null;
}

/**
 * The text of a refused change. Only the server's code for a wrong current password says so; any
 * other refusal (a weak new password, a limit) is shown in its own words, since blaming the
 * current password there would send the user after the wrong field.
 */
export function passwordFailureText(code: string | undefined, message: string | undefined): string {
  if (code === 'INVALID_CURRENT_PASSWORD' || message?.includes('INVALID_CURRENT_PASSWORD')) {
    return t`Current password is incorrect`;
  }
  return message || t`Failed to update password. Please try again.`;
}
