// What the code fields keep of the typed text, and the recovery codes' text file.

/** Digits only, at most six: a pasted "123 456" becomes "123456". */
export function authenticatorInput(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

/** Upper case, only 0-9, A-F and "-", at most 17 characters ("XXXXXXXX-XXXXXXXX"). */
export function backupCodeInput(text: string): string {
  return text.toUpperCase().replace(/[^0-9A-F-]/g, '').slice(0, 17);
}

export const RECOVERY_FILE_NAME = 'vornel-recovery-codes.txt';

export function recoveryCodesFile(codes: readonly string[], now: Date): string {
  return [
    'Vornel two-factor recovery codes',
    'Keep these somewhere safe. Each code works once.',
    `Generated: ${now.toISOString()}`,
    '',
    ...codes,
    '',
  ].join('\n');
}
