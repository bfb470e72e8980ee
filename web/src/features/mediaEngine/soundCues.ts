// The join and leave cues, decoded once per engine.
import type { EngineContext } from './state';
import { isEffectivelyDeafened } from './voiceMediaState';

const FILES = { join: '/sounds/voice-join.mp3', leave: '/sounds/voice-leave.mp3' } as const;
type Cue = keyof typeof FILES;

export class SoundCues {
  private context: AudioContext | null = null;
  private buffers = new Map<Cue, AudioBuffer>();
  private loading: Promise<void> | null = null;

  constructor(private readonly ctx: EngineContext) {}

  preload(): Promise<void> {
    this.loading ??= this.load();
    return this.loading;
  }

  private async load(): Promise<void> {
    if (typeof AudioContext === 'undefined') return;
    this.context = new AudioContext();
    for (const [cue, file] of Object.entries(FILES) as [Cue, string][]) {
      try {
        const response = await fetch(file);
        const data = await response.arrayBuffer();
        if (!this.context) return;
        this.buffers.set(cue, await this.context.decodeAudioData(data));
      } catch {
        this.ctx.logger.warn('Sound', `Failed to load sound: ${cue}`);
      }
    }
  }

  play(cue: Cue): void {
    const sound = this.ctx.settings().soundSettings;
    if (sound.enabled === false || sound.joinLeave === false || isEffectivelyDeafened()) return;
    const buffer = this.buffers.get(cue);
    const context = this.context;
    if (!buffer || !context) return;
    try {
      const source = context.createBufferSource();
      const gain = context.createGain();
      gain.gain.value = (sound.volume ?? 80) / 100;
      source.buffer = buffer;
      source.connect(gain).connect(context.destination);
      source.start();
    } catch (error) {
      this.ctx.logger.debug('Sound', 'Cue failed', { error });
    }
  }

  dispose(): void {
    this.buffers.clear();
    void this.context?.close().catch(() => undefined);
    this.context = null;
    this.loading = null;
  }
}
