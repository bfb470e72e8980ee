import { ScreenSharePresets, VideoPresets } from 'livekit-client';
import { beforeEach, describe, expect, test } from 'vitest';
import { clampVolume } from './audio';
import { EngineLogger, EventBus } from './engineParts';
import { microphoneCandidates } from './mediaTracks';
import { qualityWord, readStats, worthSending, type NetworkMetrics } from './metrics';
import { NOTICE_GAP_MS, SpeechTimer } from './mutedSpeech';
import { defaultEngineSettings, type EngineSettings } from './ports';
import { cameraCapture, cameraPreset, roomOptions, screenShareSetup } from './roomOptions';
import { applyPermissionMute, resetMediaState, toggleSelfDeaf, voiceMediaState } from './voiceMediaState';

function settings(change: { video?: EngineSettings['videoSettings']; quality?: EngineSettings['qualitySettings'] } = {}): EngineSettings {
  const base = defaultEngineSettings();
  return {
    ...base,
    videoSettings: { ...base.videoSettings, ...change.video },
    qualitySettings: { ...base.qualitySettings, ...change.quality },
  };
}

describe('presets and encodings', () => {
  test.each([
    ['480p', VideoPresets.h360],
    ['720p', VideoPresets.h720],
    ['1080p', VideoPresets.h1080],
    ['8K', VideoPresets.h720],
  ])('camera preset for %s', (resolution, preset) => {
    expect(cameraPreset(settings({ video: { preferredResolution: resolution } }))).toBe(preset);
  });

  test('low-bandwidth mode captures 640 x 480 at 15 whatever the preferred resolution', () => {
    const low = settings({ video: { preferredResolution: '1080p', preferredFrameRate: 60 }, quality: { lowBandwidthMode: true } });
    expect(cameraCapture(low)).toEqual({ width: 640, height: 480, frameRate: 15 });
    expect(cameraPreset(low)).toBe(VideoPresets.h360);
  });

  test('screen share at 4K publishes with at least 14 Mbit/s; optimised 1080p30 with 1.5 times the preset', () => {
    expect(screenShareSetup(settings({ video: { screenShareResolution: '4K' } })).encoding.maxBitrate).toBeGreaterThanOrEqual(14_000_000);
    const video = screenShareSetup(settings({ video: { screenShareResolution: '1080p', screenShareFrameRate: 30, screenShareOptimizeForVideo: true } }));
    expect(video.encoding.maxBitrate).toBe(Math.round(ScreenSharePresets.h1080fps30.encoding.maxBitrate * 1.5));
    expect(video.capture.contentHint).toBe('motion');
    const quiet = screenShareSetup(settings({ video: { screenShareResolution: '720p', screenShareFrameRate: 15, screenShareAudio: false } }));
    expect(quiet.encoding).toMatchObject({ maxBitrate: ScreenSharePresets.h720fps15.encoding.maxBitrate, maxFramerate: 15 });
    expect(quiet.capture).toMatchObject({ audio: false, systemAudio: 'exclude', contentHint: 'detail' });
  });

  test('room options take the adaptive stream from the quality setting and the default input is not pinned', () => {
    const options = roomOptions({ ...settings(), selectedAudioInput: 'default' });
    expect(options.adaptiveStream).toBe(false);
    expect(options.dynacast).toBe(true);
    expect(options.audioCaptureDefaults).not.toHaveProperty('deviceId');
    expect(options.publishDefaults?.screenShareEncoding).toEqual({ maxBitrate: 5_000_000, maxFramerate: 30 });
  });
});

describe('voice media state', () => {
  beforeEach(() => resetMediaState());

  test.each([
    ['unmuted', false, false, false],
    ['muted', true, false, true],
    ['without SPEAK', false, true, true],
  ])('deafen and undeafen while %s', (_name, muted, noSpeak, mutedAfter) => {
    voiceMediaState.selfMute = muted;
    if (noSpeak) applyPermissionMute(true);
    toggleSelfDeaf();
    expect([voiceMediaState.selfDeaf, voiceMediaState.selfMute]).toEqual([true, true]);
    toggleSelfDeaf();
    expect([voiceMediaState.selfDeaf, voiceMediaState.selfMute]).toEqual([false, mutedAfter]);
  });
});

describe('small rules', () => {
  test('microphone candidates: selected, last working, default, then the rest, each once and only if listed', () => {
    expect(microphoneCandidates(['a', 'default', 'b'], 'b', 'gone')).toEqual(['b', 'default', 'a']);
    expect(microphoneCandidates([], 'b', 'a')).toEqual([]);
  });

  test('volumes clamp to 0..100', () => {
    expect([clampVolume(150), clampVolume(-3), clampVolume(Number.NaN)]).toEqual([100, 0, 100]);
  });

  test('speech while muted: 1.5 s of sound raises one notice per 30 s, a pause resets the timer', () => {
    const timer = new SpeechTimer();
    const run = (from: number, to: number, mean: number) => {
      const hits: number[] = [];
      for (let t = from; t <= to; t += 200) if (timer.sample(mean, t)) hits.push(t);
      return hits;
    };
    expect(run(0, 1400, 40)).toEqual([]);
    expect(run(1600, 1600, 40)).toEqual([1600]);
    expect(run(1800, 10_000, 40)).toEqual([]);
    run(10_200, 10_200, 5);
    expect(run(NOTICE_GAP_MS + 1800, NOTICE_GAP_MS + 3400, 40)).toEqual([NOTICE_GAP_MS + 3400]);
  });

  test('network samples: the same quality word within 25 ms sends once', () => {
    const sample = (latency: number, quality = 'good'): NetworkMetrics => ({
      connectionQuality: quality, networkType: 'unknown', bandwidth: { download: 0 }, latency, packetLoss: 0, jitter: 0, timestamp: 0,
    });
    expect(worthSending(null, sample(40))).toBe(true);
    expect(worthSending(sample(40), sample(50))).toBe(false);
    expect(worthSending(sample(40), sample(70))).toBe(true);
    expect(worthSending(sample(40), sample(40, 'poor'))).toBe(true);
    expect(['connected', 'connecting', 'reconnecting', 'disconnected', 'signalReconnecting'].map(qualityWord)).toEqual(['good', 'fair', 'poor', 'poor', 'unknown']);
  });

  test('publisher statistics: video bytes sent, the succeeded pair round trip in ms, inbound loss and jitter', () => {
    const report = new Map<string, Record<string, unknown>>([
      ['o', { type: 'outbound-rtp', kind: 'video', bytesSent: 1200 }],
      ['a', { type: 'outbound-rtp', kind: 'audio', bytesSent: 99 }],
      ['p', { type: 'candidate-pair', state: 'succeeded', currentRoundTripTime: 0.012 }],
      ['i', { type: 'inbound-rtp', packetsLost: 3, jitter: 0.002 }],
    ]) as unknown as RTCStatsReport;
    expect(readStats(report)).toEqual({ upload: 1200, rtt: 12, packetLoss: 3, jitter: 0.002 });
  });

  test('a throwing bus handler is logged and the others still run', () => {
    const logger = new EngineLogger();
    const bus = new EventBus(logger);
    const seen: string[] = [];
    bus.on('x', () => {
      throw new Error('boom');
    });
    bus.once('x', () => seen.push('once'));
    bus.on('x', () => seen.push('always'));
    bus.emit('x');
    bus.emit('x');
    expect(seen).toEqual(['once', 'always', 'always']);
    expect(logger.entries[0]?.msg).toBe('Error in handler for "x":');
  });

  test('the media token and addresses carrying it never reach a log entry', () => {
    const logger = new EngineLogger();
    const token = 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSJ9.c2lnbmF0dXJl';
    logger.info('Connection', `connecting to ws://127.0.0.1:7880/rtc?access_token=${token}`, { url: `ws://h/rtc?access_token=${token}`, token });
    expect(JSON.stringify(logger.entries)).not.toContain(token);
  });
});
