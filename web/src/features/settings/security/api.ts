// The security tab's calls. Failures come back as records with the server's code and message, so
// the views can tell a wrong code from any other refusal.
import { ApiError, apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { isRecord, nonEmptyText } from '../../../lib/guards';

export type Outcome<T> = { ok: true; value: T } | { ok: false; code?: string; message: string };

async function call<T>(url: string, init: Parameters<typeof apiFetch>[1], read: (body: unknown) => T): Promise<Outcome<T>> {
  try {
    return { ok: true, value: read(await apiFetch(url, init)) };
  } catch (error) {
    // Only the server's own words are worth showing; a status or a network failure gets the
    // action's generic text.
    const body = error instanceof ApiError && isRecord(error.body) ? error.body : {};
    return { ok: false, code: nonEmptyText(body.error), message: nonEmptyText(body.message) ?? '' };
  }
}

const nothing = () => undefined;

function codesOf(body: unknown): string[] {
  const codes = isRecord(body) ? body.recoveryCodes : undefined;
  return Array.isArray(codes) ? codes.filter((code): code is string => typeof code === 'string') : [];
}

export interface TotpStatus {
  enabled: boolean;
  recoveryCodesRemaining: number | null;
}

export function totpStatus(): Promise<Outcome<TotpStatus>> {
  return call(API_ENDPOINTS.AUTH_TOTP_STATUS, {}, (body) => {
    const record = isRecord(body) ? body : {};
    const remaining = record.recoveryCodesRemaining;
    return {
      enabled: record.enabled === true || record.totpEnabled === true,
      recoveryCodesRemaining: typeof remaining === 'number' && Number.isFinite(remaining) ? remaining : null,
    };
  });
}

export function changePassword(currentPassword: string, newPassword: string): Promise<Outcome<void>> {
  return call(API_ENDPOINTS.AUTH_CHANGE_PASSWORD, { method: 'POST', body: { currentPassword, newPassword } }, nothing);
}

export function enrollTotp(): Promise<Outcome<{ uri: string; secret: string }>> {
  return call(API_ENDPOINTS.AUTH_TOTP_ENROLL, { method: 'POST' }, (body) => {
    const record = isRecord(body) ? body : {};
    return { uri: nonEmptyText(record.uri) ?? '', secret: nonEmptyText(record.secret) ?? '' };
  });
}

export function confirmTotp(code: string): Promise<Outcome<string[]>> {
  return call(API_ENDPOINTS.AUTH_TOTP_CONFIRM, { method: 'POST', body: { code } }, codesOf);
}

export function disableTotp(code: string): Promise<Outcome<void>> {
  return call(API_ENDPOINTS.AUTH_TOTP_DISABLE, { method: 'POST', body: { code } }, nothing);
}

export function regenerateRecoveryCodes(code: string): Promise<Outcome<string[]>> {
  return call(API_ENDPOINTS.AUTH_TOTP_RECOVERY_REGEN, { method: 'POST', body: { code } }, codesOf);
}

export function listSessions(): Promise<Outcome<unknown[]>> {
  return call(API_ENDPOINTS.AUTH_SESSIONS, {}, (body) => {
    const sessions = isRecord(body) ? body.sessions : undefined;
    return Array.isArray(sessions) ? sessions : [];
  });
}

export function revokeSession(id: string): Promise<Outcome<void>> {
  return call(API_ENDPOINTS.AUTH_SESSION(id), { method: 'DELETE' }, nothing);
}

export function logoutAllSessions(): Promise<Outcome<void>> {
  return call(API_ENDPOINTS.AUTH_LOGOUT_ALL, { method: 'POST' }, nothing);
}

/** Whether a refusal's code or message contains the word, ignoring case. */
export function mentions(outcome: { code?: string; message: string }, word: string): boolean {
  const lower = word.toLowerCase();
  return [outcome.code, outcome.message].some((text) => text?.toLowerCase().includes(lower));
}
