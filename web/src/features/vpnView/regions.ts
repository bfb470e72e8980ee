// What the VPN page derives from the region list and the measured latencies: the order of the
// list, the best region, the colour of a latency and the level of the load gauge.
import type { VpnRegion } from '../vpn';

/** Region name to milliseconds; null is measured and unreachable, a missing name is not measured yet. */
export type LatencyMap = Readonly<Record<string, number | null>>;

const FAR_AWAY = Number.MAX_SAFE_INTEGER;

const latencyOf = (latencies: LatencyMap, region: VpnRegion): number | null => {
  const value = Object.hasOwn(latencies, region.region) ? latencies[region.region] : null;
  return typeof value === 'number' ? value : null;
};

const distanceOf = (region: VpnRegion): number =>
  typeof region.distance_km === 'number' ? region.distance_km : FAR_AWAY;

function compareRegions(a: VpnRegion, b: VpnRegion, latencies: LatencyMap): number {
  if (a.accessible_to_you !== b.accessible_to_you) return a.accessible_to_you ? -1 : 1;
  const la = latencyOf(latencies, a);
  const lb = latencyOf(latencies, b);
  if (la !== null && lb !== null) return la - lb;
  if (la !== null) return -1;
  if (lb !== null) return 1;
  return distanceOf(a) - distanceOf(b);
}

/** The regions the filter keeps, reachable ones first, then by latency, then by distance; stable. */
export function orderRegions(regions: readonly VpnRegion[], latencies: LatencyMap, filter: string): VpnRegion[] {
  const needle = filter.trim().toLowerCase();
  const kept = needle === '' ? [...regions] : regions.filter((region) => region.region.toLowerCase().includes(needle));
  return kept.sort((a, b) => compareRegions(a, b, latencies));
}

/** The accessible region measured fastest (the first of equals), else the service's nearest accessible one. */
export function bestRegion(regions: readonly VpnRegion[], latencies: LatencyMap, nearestAccessible: string | null): string | null {
  let best: string | null = null;
  let bestMs = Infinity;
  for (const region of regions) {
    const ms = region.accessible_to_you ? latencyOf(latencies, region) : null;
    if (ms !== null && ms < bestMs) {
      best = region.region;
      bestMs = ms;
    }
  }
  return best ?? (nearestAccessible || null);
}

export type Tone = 'success' | 'warning' | 'danger';

export const latencyTone = (ms: number): Tone => (ms < 50 ? 'success' : ms < 150 ? 'warning' : 'danger');

/** Lit bars of the four-bar load gauge: 4 when nearly idle, 0 when nearly full. */
export function loadLevel(loadPct: number): number {
  if (loadPct < 20) return 4;
  if (loadPct < 40) return 3;
  if (loadPct < 60) return 2;
  if (loadPct < 80) return 1;
  return 0;
}

export function loadTone(level: number): Tone {
  if (level >= 3) return 'success';
  return level === 2 ? 'warning' : 'danger';
}
