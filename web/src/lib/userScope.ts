// Everything that belongs to the signed-in user is dropped in one place when that user changes.
// compose() registers the reset of each store that keeps such state; every sign-out path calls
// resetUserScopedState().
import { createLogger } from './logger';

const logger = createLogger('userScope');

const resets = new Map<string, () => void>();

/** Registers (or replaces) the reset of one store; the returned function takes it back. */
export function registerUserScopedReset(name: string, reset: () => void): () => void {
  resets.set(name, reset);
  return () => {
    if (resets.get(name) === reset) resets.delete(name);
  };
}

/** Runs every registered reset; one that fails is logged and the others still run. */
export function resetUserScopedState(): void {
  for (const [name, reset] of resets) {
    try {
      reset();
    } catch (error) {
      logger.error(`reset of ${name} failed:`, error);
    }
  }
}
