// The outcome records that actions return instead of throwing, and the texts of their failures.
import { ApiError } from './api/apiFetch';
import { isRecord, nonEmptyText } from './guards';

export interface Result {
  success: boolean;
  error?: string;
}

/**
 * The text to show for a failure: the server's message or error code when the request answered
 * with one, else the error's own message, else the fallback.
 */
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof ApiError && isRecord(error.body)) {
    const fromBody = nonEmptyText(error.body.message) ?? nonEmptyText(error.body.error);
    if (fromBody) return fromBody;
  }
  return (error instanceof Error && nonEmptyText(error.message)) || fallback;
}

/** Any thrown or rejected value as a line for a log or a state field. */
export function describeError(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}
