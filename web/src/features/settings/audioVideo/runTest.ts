// A device test started from the view: its failure is already in the store, so it is only logged.
import { createLogger } from '../../../lib/logger';

const logger = createLogger('AudioVideoSettings');

export function runTest(kind: 'microphone' | 'speakers' | 'camera', start: () => Promise<void>): void {
  start().catch((error: unknown) => logger.error(`Failed to test ${kind}:`, error));
}
