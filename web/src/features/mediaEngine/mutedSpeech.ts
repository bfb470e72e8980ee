// Notices speech while the microphone is muted. It listens on a capture of its own, which feeds
// only its analyser, never the published track, and stops on unmute, deafen, leave and disposal.
import type { EngineContext } from './state';

export const SAMPLE_MS = 200;
export const THRESHOLD = 15;
export const SUSTAIN_MS = 1500;
export const NOTICE_GAP_MS = 30_000;

/** The decision over a stream of loudness samples, apart from any audio. */
export class SpeechTimer {
  private speechSince: number | null = null;
  private lastNotice = -Infinity;

  /** Answers true when this sample should raise a notice. */
  sample(mean: number, now: number): boolean {
    if (mean <= THRESHOLD) {
      this.speechSince = null;
      return false;
    }
    this.speechSince ??= now;
    if (now - this.speechSince < SUSTAIN_MS || now - this.lastNotice <= NOTICE_GAP_MS) return false;
    this.lastNotice = now;
    return true;
  }

  reset(): void {
    this.speechSince = null;
  }
}

export class MutedSpeechDetector {
  private stream: MediaStream | null = null;
  private context: AudioContext | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly speech = new SpeechTimer();
  private starting = false;

  constructor(private readonly ctx: EngineContext) {}

  get running(): boolean {
    return this.stream !== null;
  }

  async start(deviceId: string | null): Promise<void> {
    if (this.stream || this.starting) return;
    this.starting = true;
    try {
      const audio = deviceId && deviceId !== 'default' ? { deviceId: { ideal: deviceId } } : true;
      const stream = this.ctx.resources.stream(await navigator.mediaDevices.getUserMedia({ audio }));
      if (!this.starting) {
        this.ctx.resources.release(stream);
        return;
      }
      const context = new AudioContext();
      const analyser = context.createAnalyser();
      analyser.fftSize = 256;
      context.createMediaStreamSource(stream).connect(analyser);
      const bins = new Uint8Array(analyser.frequencyBinCount);
      this.stream = stream;
      this.context = context;
      this.timer = this.ctx.resources.interval(() => {
        analyser.getByteFrequencyData(bins);
        let sum = 0;
        for (const value of bins) sum += value;
        if (this.speech.sample(sum / bins.length, Date.now())) {
          this.ctx.logger.info('AudioProcessing', 'Sustained speech detected while muted');
          this.ctx.bus.emit('audio:speaking-while-muted');
        }
      }, SAMPLE_MS);
    } catch (error) {
      this.ctx.logger.warn('AudioProcessing', 'Muted speech detection unavailable', { error });
    } finally {
      this.starting = false;
    }
  }

  stop(): void {
    this.starting = false;
    this.ctx.resources.clearInterval(this.timer);
    this.timer = null;
    if (this.stream) this.ctx.resources.release(this.stream);
    this.stream = null;
    void this.context?.close().catch(() => undefined);
    this.context = null;
    this.speech.reset();
  }
}
