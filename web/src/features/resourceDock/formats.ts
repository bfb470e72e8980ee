// The dock's figures as shown. The monitor counts in MiB and KiB/s; the labels say MB and KB/s.

/** Shown for every figure until the first sample arrives. */
export const NO_VALUE = '—';

export function formatCpu(percent: number): string {
  return `${percent.toFixed(1)}%`;
}

/** The CPU bar's fill in per cent of its width: a busy machine of many cores can pass 100. */
export function cpuBarPercent(percent: number): number {
  return Math.min(percent, 100);
}

export function formatMemory(mib: number): string {
  return mib < 1024 ? `${mib} MB` : `${(mib / 1024).toFixed(1)} GB`;
}

export function formatRate(kibPerSecond: number): string {
  if (kibPerSecond < 1) return '0 KB/s';
  if (kibPerSecond < 1024) return `${Math.round(kibPerSecond)} KB/s`;
  return `${(kibPerSecond / 1024).toFixed(1)} MB/s`;
}
