// Recording a voice message: microphone, level display, pause, discard and send.
import { t } from '@lingui/core/macro';
import { useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { createLogger } from '../../lib/logger';
import { PauseIcon, PlayIcon, SendIcon, TrashIcon } from './icons';
import { encodeWav, formatDuration, pickVoiceBlob, recordingType, voiceFileName } from './voice';

const logger = createLogger('voice');
const PIECE_MS = 250;
const LEVEL_MS = 100;
const BARS = 24;
const HISTORY = 60;

export function microphoneFailure(error: unknown): string {
  const name = error instanceof DOMException ? error.name : '';
  if (name === 'NotAllowedError' || name === 'SecurityError') return t`Microphone access denied. Please allow microphone permissions.`;
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return t`No microphone found. Please connect a microphone.`;
  return t`Failed to start recording.`;
}

/** The mean level of 24 bars over the lowest 60 % of the analyser's bins, 0 to 1. */
function levelOf(analyser: AnalyserNode, bins: Uint8Array<ArrayBuffer>): number {
  analyser.getByteFrequencyData(bins);
  const used = Math.floor(bins.length * 0.6);
  const per = Math.max(1, Math.floor(used / BARS));
  let total = 0;
  for (let bar = 0; bar < BARS; bar += 1) {
    let sum = 0;
    for (let i = bar * per; i < (bar + 1) * per; i += 1) sum += bins[i] ?? 0;
    total += sum / per / 255;
  }
  return total / BARS;
}

async function asWav(recording: Blob): Promise<Blob | null> {
  try {
    const context = new AudioContext({ sampleRate: 44_100 });
    try {
      return encodeWav(await context.decodeAudioData(await recording.arrayBuffer()));
    } finally {
      void context.close();
    }
  } catch (error) {
    logger.warn('Voice message conversion failed; sending the recording as made', error);
    return null;
  }
}

interface Session {
  stream: MediaStream;
  recorder: MediaRecorder;
  context: AudioContext;
  pieces: Blob[];
}

export function VoiceRecorder({
  onSend,
  onError,
  onClose,
}: {
  onSend: (file: File) => Promise<void>;
  onError: (message: string) => void;
  onClose: () => void;
}) {
  const { t } = useLingui();
  const session = useRef<Session | null>(null);
  const [seconds, setSeconds] = useState(0);
  const [paused, setPaused] = useState(false);
  const [levels, setLevels] = useState<number[]>([]);
  const [ready, setReady] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let cancelled = false;
    void (async () => {
      try {
        const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
        if (cancelled) {
          stream.getTracks().forEach((track) => track.stop());
          return;
        }
        const mimeType = recordingType((type) => MediaRecorder.isTypeSupported(type));
        const recorder = new MediaRecorder(stream, mimeType ? { mimeType } : undefined);
        const context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = 256;
        analyser.smoothingTimeConstant = 0.6;
        context.createMediaStreamSource(stream).connect(analyser);
        const pieces: Blob[] = [];
        recorder.ondataavailable = (event) => {
          if (event.data.size > 0) pieces.push(event.data);
        };
        recorder.start(PIECE_MS);
        session.current = { stream, recorder, context, pieces };
        const bins = new Uint8Array(analyser.frequencyBinCount);
        const ticker = setInterval(() => {
          if (recorder.state !== 'recording') return;
          setLevels((history) => [...history, levelOf(analyser, bins)].slice(-HISTORY));
        }, LEVEL_MS);
        const counter = setInterval(() => {
          if (recorder.state === 'recording') setSeconds((value) => value + 1);
        }, 1_000);
        recorder.addEventListener('stop', () => {
          clearInterval(ticker);
          clearInterval(counter);
        });
        setReady(true);
      } catch (error) {
        onError(microphoneFailure(error));
        onClose();
      }
    })();
    return () => {
      cancelled = true;
      const open = session.current;
      session.current = null;
      if (!open) return;
      if (open.recorder.state !== 'inactive') open.recorder.stop();
      open.stream.getTracks().forEach((track) => track.stop());
      void open.context.close();
    };
  }, [onError, onClose]);

  const togglePause = () => {
    const recorder = session.current?.recorder;
    if (!recorder) return;
    if (recorder.state === 'recording') recorder.pause();
    else if (recorder.state === 'paused') recorder.resume();
    setPaused(recorder.state === 'paused');
  };

  const send = async () => {
    const open = session.current;
    if (!open || busy) return;
    setBusy(true);
    const stopped = new Promise((resolve) => open.recorder.addEventListener('stop', resolve, { once: true }));
    open.recorder.stop();
    await stopped;
    const recording = new Blob(open.pieces, { type: open.recorder.mimeType || 'audio/webm' });
    const chosen = pickVoiceBlob(recording, await asWav(recording));
    if (!chosen) {
      onError(t`The voice message is too long to send.`);
      onClose();
      return;
    }
    const type = chosen.type || 'audio/webm';
    await onSend(new File([chosen], voiceFileName(type, Date.now()), { type }));
    onClose();
  };

  return (
    <div className="composer-voice" role="group" aria-label={t`Voice message`}>
      <span className="composer-voice-time" aria-live="off">{formatDuration(seconds)}</span>
      <span className="composer-voice-wave" aria-hidden="true">
        {levels.map((level, index) => (
          <span
            key={index}
            style={{ height: `${Math.max(4, level * 48)}px`, opacity: Math.min(1, Math.max(0.35, level + 0.3)) }}
          />
        ))}
      </span>
      <button type="button" className="composer-icon" onClick={togglePause} disabled={!ready || busy} aria-label={paused ? t`Resume recording` : t`Pause recording`}>
        {paused ? <PlayIcon /> : <PauseIcon />}
      </button>
      <button type="button" className="composer-icon" onClick={onClose} disabled={busy} aria-label={t`Discard recording`}>
        <TrashIcon />
      </button>
      <button type="button" className="composer-icon composer-send" onClick={() => void send()} disabled={!ready || busy} aria-label={t`Send voice message`}>
        <SendIcon />
      </button>
    </div>
  );
}
