// The client's slow-mode countdown: from the last own send in the channel, or from the server's
// retry-after when it refused a send.
import { useCallback, useEffect, useState } from 'react';
import { clock } from '../../lib/clock';
import { readLastSends, writeLastSend } from './memory';

export function remainingMs(slowModeSeconds: number, lastSend: number | undefined, now: number): number {
  if (slowModeSeconds <= 0 || lastSend === undefined) return 0;
  return Math.max(0, slowModeSeconds * 1000 - (now - lastSend));
}

/** The last-send time that leaves exactly `retryAfter` seconds to wait. */
export function lastSendFromRetry(slowModeSeconds: number, retryAfter: number, now: number): number {
  return now - (slowModeSeconds - retryAfter) * 1000;
}

export interface Slowmode {
  isSlowmodeActive: boolean;
  slowmodeRemaining: number;
  canBypass: boolean;
  recordSend: () => void;
  syncFromServer: (retryAfter: number) => void;
}

export function useSlowmode(channelId: string, slowModeSeconds: number, canBypass: boolean): Slowmode {
  const seconds = canBypass ? 0 : Math.max(0, slowModeSeconds);
  const [lastSend, setLastSend] = useState<number | undefined>(() => readLastSends()[channelId]);
  const [now, setNow] = useState(() => clock.now());
  useEffect(() => {
    setLastSend(readLastSends()[channelId]);
    setNow(clock.now());
  }, [channelId]);
  const left = remainingMs(seconds, lastSend, now);
  const active = left > 0;
  useEffect(() => {
    if (!active) return undefined;
    const timer = setInterval(() => setNow(clock.now()), 1000);
    return () => clearInterval(timer);
  }, [active]);
  const remember = useCallback(
    (at: number) => {
      writeLastSend(channelId, at);
      setLastSend(at);
      setNow(clock.now());
    },
    [channelId],
  );
  const recordSend = useCallback(() => remember(clock.now()), [remember]);
  const syncFromServer = useCallback(
    (retryAfter: number) => {
      remember(lastSendFromRetry(seconds, retryAfter, clock.now()));
    },
    [remember, seconds],
  );
  return {
    isSlowmodeActive: active,
    slowmodeRemaining: Math.ceil(left / 1000),
    canBypass,
    recordSend,
    syncFromServer,
  };
}
