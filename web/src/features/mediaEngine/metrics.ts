// Network and performance samples for the call signalling. A network sample is sent only when it
// differs in its quality word or by more than 25 ms of latency from the last one sent.
import { getPublisherStats, type EngineRoom } from './libraryRoom';

export interface NetworkMetrics {
  connectionQuality: string;
  networkType: string;
  bandwidth: { upload?: number; download: number };
  latency: number;
  packetLoss: number;
  jitter: number;
  timestamp: number;
}

interface PublisherFigures {
  upload?: number;
  rtt?: number;
  packetLoss?: number;
  jitter?: number;
}

const QUALITY: Record<string, string> = {
  connected: 'good',
  connecting: 'fair',
  reconnecting: 'poor',
  disconnected: 'poor',
};

export function qualityWord(state: string): string {
  return QUALITY[state] ?? 'unknown';
}

export function readStats(report: RTCStatsReport): PublisherFigures {
  const figures: PublisherFigures = {};
  report.forEach((entry: Record<string, unknown>) => {
    if (entry.type === 'outbound-rtp' && entry.kind === 'video' && typeof entry.bytesSent === 'number') {
      figures.upload = entry.bytesSent;
    } else if (entry.type === 'candidate-pair' && entry.state === 'succeeded' && typeof entry.currentRoundTripTime === 'number') {
      figures.rtt = entry.currentRoundTripTime * 1000;
    } else if (entry.type === 'inbound-rtp') {
      if (typeof entry.packetsLost === 'number') figures.packetLoss = entry.packetsLost;
      if (typeof entry.jitter === 'number') figures.jitter = entry.jitter;
    }
  });
  return figures;
}

interface BrowserConnection {
  effectiveType?: string;
  downlink?: number;
  rtt?: number;
}

function browserConnection(): BrowserConnection {
  return (navigator as Navigator & { connection?: BrowserConnection }).connection ?? {};
}

export async function sampleNetwork(room: EngineRoom, now = Date.now()): Promise<NetworkMetrics> {
  const report = await getPublisherStats(room);
  const figures = report ? readStats(report) : {};
  const connection = browserConnection();
  return {
    connectionQuality: qualityWord(room.state),
    networkType: connection.effectiveType ?? 'unknown',
    bandwidth: { upload: figures.upload, download: connection.downlink ? connection.downlink * 1000 : 0 },
    latency: figures.rtt ?? connection.rtt ?? 0,
    packetLoss: figures.packetLoss ?? 0,
    jitter: figures.jitter ?? 0,
    timestamp: now,
  };
}

export function worthSending(previous: NetworkMetrics | null, next: NetworkMetrics): boolean {
  return (
    previous === null ||
    previous.connectionQuality !== next.connectionQuality ||
    Math.abs(previous.latency - next.latency) > 25
  );
}

export async function samplePerformance(): Promise<Record<string, unknown>> {
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, 100));
  const elapsed = performance.now() - start;
  const cpuUsage = Math.round(Math.min(100, Math.max(0, ((elapsed - 100) / 100) * 100)));
  const memory = (performance as Performance & { memory?: { usedJSHeapSize: number; totalJSHeapSize: number } }).memory;
  const memoryUsage = memory && memory.totalJSHeapSize > 0 ? Math.round((memory.usedJSHeapSize / memory.totalJSHeapSize) * 100) : 0;
  let batteryLevel: number | null = null;
  try {
    const nav = navigator as Navigator & { getBattery?: () => Promise<{ level: number }> };
    if (nav.getBattery) batteryLevel = (await nav.getBattery()).level;
  } catch {
    batteryLevel = null;
  }
  return { cpuUsage, memoryUsage, batteryLevel, timestamp: Date.now() };
}
