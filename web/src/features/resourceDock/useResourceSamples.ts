// Samples the shell's resource monitor while `active`: one request at once, then one every
// SAMPLE_INTERVAL_MS whether or not the previous one has answered.
import { useEffect, useState } from 'react';
import { invoke } from '../../lib/bridge';
import { createLogger } from '../../lib/logger';

export const SAMPLE_INTERVAL_MS = 1500;

/** The shell's `get_resource_stats` record: the client's own CPU share and memory, the machine's traffic. */
export interface ResourceStats {
  cpu_percent: number;
  app_memory_mb: number;
  net_rx_kbps: number;
  net_tx_kbps: number;
}

const logger = createLogger('ResourceDock');

/** The latest sample, kept while sampling pauses; none until the first answer. */
export function useResourceSamples(active: boolean): ResourceStats | null {
  const [sample, setSample] = useState<ResourceStats | null>(null);
  useEffect(() => {
    if (!active) return;
    // An answer to a request of a run that has ended since is dropped.
    let running = true;
    const request = () =>
      invoke<ResourceStats>('get_resource_stats').then(
        (stats) => running && setSample(stats),
        (error: unknown) => logger.warn('get_resource_stats failed:', error),
      );
    void request();
    const timer = setInterval(() => void request(), SAMPLE_INTERVAL_MS);
    return () => {
      running = false;
      clearInterval(timer);
    };
  }, [active]);
  return sample;
}
