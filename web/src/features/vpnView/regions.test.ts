import { describe, expect, it } from 'vitest';
import type { VpnRegion } from '../vpn';
import { regionLatency } from './latency';
import { bestRegion, latencyTone, loadLevel, loadTone, orderRegions, type LatencyMap } from './regions';

const region = (name: string, extra: Partial<VpnRegion> = {}): VpnRegion => ({
  region: name,
  gateways: [{ host: `${name}.gw` }],
  accessible_to_you: true,
  distance_km: 100,
  premium_only: false,
  load_pct: 10,
  ...extra,
});

const names = (list: VpnRegion[]) => list.map((r) => r.region);

describe('region order', () => {
  it.each([
    {
      why: 'accessible before inaccessible, even when the locked one is faster',
      regions: [region('locked', { accessible_to_you: false }), region('open')],
      latencies: { locked: 5, open: 90 },
      order: ['open', 'locked'],
    },
    {
      why: 'equal latencies keep the service order; distance is not consulted',
      regions: [region('a', { distance_km: 900 }), region('b', { distance_km: 1 })],
      latencies: { a: 30, b: 30 },
      order: ['a', 'b'],
    },
    {
      why: 'measured before unreachable and unmeasured',
      regions: [region('gone'), region('later'), region('fast')],
      latencies: { gone: null, fast: 80 },
      order: ['fast', 'gone', 'later'],
    },
    {
      why: 'without numbers by distance, no distance last',
      regions: [region('none', { distance_km: null }), region('far', { distance_km: 800 }), region('near', { distance_km: 20 }), region('absent', { distance_km: undefined })],
      latencies: {},
      order: ['near', 'far', 'none', 'absent'],
    },
  ] as { why: string; regions: VpnRegion[]; latencies: LatencyMap; order: string[] }[])('$why', ({ regions, latencies, order }) => {
    expect(names(orderRegions(regions, latencies, ''))).toEqual(order);
  });

  it('filters by the trimmed, lower-cased name without changing the list it was given', () => {
    const regions = [region('EU-West'), region('US-East'), region('eu-north')];
    expect(names(orderRegions(regions, {}, '  EU- '))).toEqual(['EU-West', 'eu-north']);
    expect(orderRegions(regions, {}, 'mars')).toEqual([]);
    expect(names(regions)).toEqual(['EU-West', 'US-East', 'eu-north']);
  });
});

describe('best region', () => {
  it.each([
    { why: 'nearest accessible until a latency arrives', latencies: {}, best: 'b' },
    { why: 'the fastest accessible one', latencies: { a: 40, b: 60, c: 10 }, best: 'a' },
    { why: 'the first of equal times', latencies: { a: 40, b: 40 }, best: 'a' },
    { why: 'unreachable ones fall back to the nearest', latencies: { a: null, b: null }, best: 'b' },
  ] as { why: string; latencies: LatencyMap; best: string }[])('$why', ({ latencies, best }) => {
    const regions = [region('a'), region('b'), region('c', { accessible_to_you: false })];
    expect(bestRegion(regions, latencies, 'b')).toBe(best);
  });

  it('is none without a latency and without a nearest accessible region', () => {
    expect(bestRegion([region('a')], {}, null)).toBeNull();
    expect(bestRegion([region('a')], { a: null }, '')).toBeNull();
  });
});

describe('latency and load', () => {
  it.each([
    [1, 'success'],
    [49, 'success'],
    [50, 'warning'],
    [149, 'warning'],
    [150, 'danger'],
  ] as const)('%i ms is %s', (ms, tone) => {
    expect(latencyTone(ms)).toBe(tone);
  });

  it.each([
    [0, 4, 'success'],
    [19.9, 4, 'success'],
    [20, 3, 'success'],
    [40, 2, 'warning'],
    [60, 1, 'danger'],
    [79, 1, 'danger'],
    [80, 0, 'danger'],
  ] as const)('load %d%% lights %i bars', (pct, level, tone) => {
    expect(loadLevel(pct)).toBe(level);
    if (level > 0) expect(loadTone(level)).toBe(tone);
  });

  it('a region takes its fastest answering gateway; none or only failures give null', async () => {
    const times: Record<string, number | null> = { one: 70, two: 25, dead: null };
    const ping = (host: string) => (host === 'boom' ? Promise.reject(new Error('Invalid host')) : Promise.resolve(times[host] ?? null));
    const gateways = (...hosts: string[]) => hosts.map((host) => ({ host }));
    expect(await regionLatency(region('x', { gateways: gateways('one', 'two') }), ping)).toBe(25);
    expect(await regionLatency(region('x', { gateways: gateways('boom', 'one') }), ping)).toBe(70);
    expect(await regionLatency(region('x', { gateways: gateways('boom', 'dead') }), ping)).toBeNull();
    expect(await regionLatency(region('x', { gateways: [] }), ping)).toBeNull();
    expect(await regionLatency(region('x', { gateways: undefined }), ping)).toBeNull();
  });
});
