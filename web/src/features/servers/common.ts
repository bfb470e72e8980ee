import { ApiError } from '../../lib/api/apiFetch';
import { isRecord } from './state';
import { authState } from '../auth';

export type Raw = Record<string, unknown>;

export interface Result {
  success: boolean;
  error?: string;
}

export const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function signedInUserId(): string | null {
  return authState.user?.$id ?? null;
}

export function errorText(error: unknown, fallback: string): string {
  if (error instanceof ApiError && isRecord(error.body)) {
    const { message, error: code } = error.body;
    if (typeof message === 'string' && message !== '') return message;
    if (typeof code === 'string' && code !== '') return code;
  }
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}
