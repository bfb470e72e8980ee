import { describe, expect, it } from 'vitest';
import { cpuBarPercent, formatCpu, formatMemory, formatRate } from './formats';

describe('the dock figures', () => {
  it.each([
    [1023, '1023 MB'],
    [1024, '1.0 GB'],
    [1536, '1.5 GB'],
    [0, '0 MB'],
  ])('memory of %s MiB reads %s', (mib, shown) => expect(formatMemory(mib)).toBe(shown));

  it.each([
    [0, '0 KB/s'],
    [0.4, '0 KB/s'],
    [12.6, '13 KB/s'],
    [1023.4, '1023 KB/s'],
    [2048, '2.0 MB/s'],
  ])('a rate of %s KiB/s reads %s', (rate, shown) => expect(formatRate(rate)).toBe(shown));

  it.each([
    [0, '0.0%', 0],
    [12.34, '12.3%', 12.34],
    [150, '150.0%', 100],
  ])('a CPU share of %s reads %s and fills %s per cent of the bar', (percent, shown, fill) => {
    expect(formatCpu(percent)).toBe(shown);
    expect(cpuBarPercent(percent)).toBe(fill);
  });
});
