// Latency passes over the region list: every gateway of every region pinged at once through the
// shell, a region's value written as soon as its own pings end. A newer pass or leaving the page
// silences an older pass.
import { useEffect, useState } from 'react';
import { invoke } from '../../lib/bridge';
import type { VpnRegion } from '../vpn';
import type { LatencyMap } from './regions';

export type Ping = (host: string) => Promise<number | null>;

export const pingThroughShell: Ping = (host) =>
  invoke<number | null>('vpn_ping_host', { host }).then(
    (ms) => (typeof ms === 'number' ? ms : null),
    () => null,
  );

/** The smallest answer among the region's gateways; null without gateways or without any answer. */
export async function regionLatency(region: VpnRegion, ping: Ping): Promise<number | null> {
  const gateways = region.gateways ?? [];
  if (gateways.length === 0) return null;
  const answers = await Promise.all(gateways.map((gateway) => ping(gateway.host).catch(() => null)));
  const times = answers.filter((ms): ms is number => typeof ms === 'number');
  return times.length === 0 ? null : Math.min(...times);
}

export function measurePass(
  regions: readonly VpnRegion[],
  ping: Ping,
  write: (region: string, ms: number | null) => void,
  live: () => boolean,
): Promise<void> {
  return Promise.all(
    regions.map(async (region) => {
      const ms = await regionLatency(region, ping);
      if (live()) write(region.region, ms);
    }),
  ).then(() => undefined);
}

/** The latency map of this visit; a pass runs for each new, non-empty region list. */
export function useLatencies(regions: readonly VpnRegion[], ping: Ping = pingThroughShell): LatencyMap {
  const [latencies, setLatencies] = useState<LatencyMap>({});
  useEffect(() => {
    if (regions.length === 0) return;
    let live = true;
    void measurePass(regions, ping, (region, ms) => setLatencies((map) => ({ ...map, [region]: ms })), () => live);
    return () => {
      live = false;
    };
  }, [regions, ping]);
  return latencies;
}
