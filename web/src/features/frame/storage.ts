// Reading and writing the frame's preferences in localStorage; a blocked or full storage only
// loses the preference, never the action.
import { createLogger } from '../../lib/logger';

const logger = createLogger('frameStorage');

export function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? null : (JSON.parse(text) as unknown);
  } catch {
    return null;
  }
}

export function writeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    logger.warn(`Could not store ${key}:`, error);
  }
}

/** A stored list of ids; anything that is not a list of texts counts as none. */
export function readIdList(key: string): string[] {
  const value = readJson(key);
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : [];
}
