// The outcome records that actions return instead of throwing, and the texts of their failures.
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
  // Read by shape (an ApiError's body), so this module stays free of the request code and its settings.
  const body: unknown = error instanceof Error && 'body' in error ? error.body : undefined;
  if (isRecord(body)) {
    const fromBody = nonEmptyText(body.message) ?? nonEmptyText(body.error);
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
