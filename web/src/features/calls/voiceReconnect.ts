// The reconnect fallback after the media library's own reconnection gave up: one attempt, one
// retry 3 s later, then a failure the user panel shows with a retry.
import { t } from '@lingui/core/macro';
import { clock, type TimerHandle } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { describeError } from '../../lib/result';
import { reconnectState as state } from './state';

const logger = createLogger('VoiceReconnect');

export const RETRY_DELAY_MS = 3000;

type Callback = () => Promise<void>;

let callback: Callback | null = null;
let retryTimer: TimerHandle | undefined;
let firstAttemptFailed = false;
let running = false;

function cancelRetry(): void {
  clock.clearTimeout(retryTimer);
  retryTimer = undefined;
}

function setReconnectCallback(fn: Callback | null): void {
  callback = fn;
}

async function run(reason: string): Promise<void> {
  const fn = callback;
  if (!fn) {
    logger.warn('No fallback callback registered');
    return;
  }
  if (running) return;
  cancelRetry();
  state.isReconnecting = true;
  state.hasFailed = false;
  state.error = null;
  running = true;
  logger.log(`Reconnect attempt (${reason})`);
  try {
    await fn();
    running = false;
    firstAttemptFailed = false;
  } catch (error) {
    running = false;
    // A teardown while the attempt ran leaves nothing to retry.
    if (!state.isReconnecting) return;
    if (!firstAttemptFailed) {
      firstAttemptFailed = true;
      retryTimer = clock.setTimeout(() => {
        retryTimer = undefined;
        void run('auto-retry');
      }, RETRY_DELAY_MS);
      return;
    }
    firstAttemptFailed = false;
    state.isReconnecting = false;
    state.hasFailed = true;
    state.error = describeError(error) || t`Reconnection failed`;
  }
}

function beginFallback(reason: string): Promise<void> {
  return run(reason);
}

function retryFallback(): Promise<void> {
  firstAttemptFailed = false;
  state.hasFailed = false;
  state.error = null;
  return run('user-retry');
}

function markReconnecting(): void {
  state.isReconnecting = true;
  state.hasFailed = false;
  state.error = null;
}

function clear(): void {
  cancelRetry();
  firstAttemptFailed = false;
  state.isReconnecting = false;
  state.hasFailed = false;
  state.error = null;
}

export const VoiceReconnect = {
  setReconnectCallback,
  beginFallback,
  retryFallback,
  markReconnecting,
  markConnected: clear,
  resetState: clear,
};
