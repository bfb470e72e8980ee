// Versioned records in localStorage, written as {state, version}. A storage that cannot be
// reached only loses persistence, never an action.
import { isRecord } from '../../lib/guards';

export interface StoredRecord {
  state: Record<string, unknown>;
  version: number;
}

export function readStored(key: string): StoredRecord | null {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!isRecord(value) || typeof value.version !== 'number') return null;
    return { state: isRecord(value.state) ? value.state : {}, version: value.version };
  } catch {
    return null;
  }
}

export function writeStored(key: string, state: Record<string, unknown>, version: number): void {
  try {
    localStorage.setItem(key, JSON.stringify({ state, version }));
  } catch {
    // Full or blocked storage: the store goes on in memory.
  }
}
