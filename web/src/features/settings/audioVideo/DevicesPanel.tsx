// The Devices tab of Voice & Video: microphone, speakers and camera, each with its test.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { Button } from '../../../components/Button';
import {
  playMicrophoneRecording,
  selectAudioInput,
  selectAudioOutput,
  selectVideoInput,
  startCameraTest,
  startMicrophoneTest,
  startSpeakerTest,
  stopCameraTest,
  stopMicrophoneTest,
  updateAudioSettings,
  useSettingsStore,
  type MediaDevice,
} from '../../mediaSettings';
import { runTest } from './runTest';

interface DeviceBoxProps {
  title: string;
  placeholder: string;
  /** Names a device without a label, before the first 8 characters of its id. */
  unnamed: string;
  devices: readonly MediaDevice[];
  value: string | null;
  onChange: (id: string) => void;
  /** Beside the list: the test buttons and the verdict. */
  actions: ReactNode;
  children?: ReactNode;
}

function DeviceBox({ title, placeholder, unnamed, devices, value, onChange, actions, children }: DeviceBoxProps) {
  const headingId = useId();
  const id = useId();
  return (
    <section className="vn-av-box" aria-labelledby={headingId}>
      <h3 id={headingId}>{title}</h3>
      <div className="vn-av-row">
        <div className="vn-av-field">
          {/* The heading names the list on screen; the label names it for assistive technology. */}
          <label htmlFor={id} className="vn-av-hidden-label">
            {title}
          </label>
          <select id={id} className="vn-av-select" value={value ?? ''} onChange={(event) => onChange(event.target.value)}>
            <option value="" disabled>
              {placeholder}
            </option>
            {devices.map((device) => (
              <option key={device.deviceId} value={device.deviceId}>
                {device.label || `${unnamed} ${device.deviceId.slice(0, 8)}`}
              </option>
            ))}
          </select>
        </div>
        {actions}
      </div>
      {children}
    </section>
  );
}

function Verdict({ working }: { working: boolean | null }) {
  const { t } = useLingui();
  if (working === null) return null;
  return working ? (
    <span className="vn-av-verdict is-good" role="img" aria-label={t`Working`}>
      ✓
    </span>
  ) : (
    <span className="vn-av-verdict is-bad" role="img" aria-label={t`Not working`}>
      ✗
    </span>
  );
}

function LevelBar({ level, label }: { level: number; label: string }) {
  return (
    <div className="vn-av-level">
      <div className="vn-av-level-track" role="meter" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={level}>
        <div className="vn-av-level-fill" style={{ width: `${level}%` }} />
      </div>
      <span className="vn-av-level-value">{level}%</span>
    </div>
  );
}

function Microphone() {
  const { t } = useLingui();
  const devices = useSettingsStore((s) => s.audioInputDevices);
  const selected = useSettingsStore((s) => s.selectedAudioInput);
  const testing = useSettingsStore((s) => s.isTesting.microphone);
  const result = useSettingsStore((s) => s.testResults.microphone);
  return (
    <DeviceBox
      title={t`Microphone`}
      placeholder={t`Select Microphone`}
      unnamed={t`Microphone`}
      devices={devices}
      value={selected}
      onChange={(id) => selectAudioInput(id)}
      actions={
        <>
          <Button
            disabled={!selected}
            onClick={() => (testing ? stopMicrophoneTest() : runTest('microphone', startMicrophoneTest))}
          >
            {testing ? t`Stop` : t`Test`}
          </Button>
          <Verdict working={testing ? null : result.isWorking} />
        </>
      }
    >
      {(testing || result.canPlayback) && (
        <div className="vn-av-test">
          <LevelBar level={testing ? result.level : result.maxLevel} label={t`Microphone level`} />
          {result.isRecording && <p role="status">{t`Recording...`}</p>}
          {result.canPlayback && !testing && (
            <Button size="sm" disabled={result.isPlayingBack} onClick={playMicrophoneRecording}>
              {result.isPlayingBack ? t`Playing...` : t`Play Recording`}
            </Button>
          )}
        </div>
      )}
    </DeviceBox>
  );
}

function Speakers() {
  const { t } = useLingui();
  const volumeId = useId();
  const devices = useSettingsStore((s) => s.audioOutputDevices);
  const selected = useSettingsStore((s) => s.selectedAudioOutput);
  const testing = useSettingsStore((s) => s.isTesting.speakers);
  const ear = useSettingsStore((s) => s.testResults.speakers.testingEar);
  const working = useSettingsStore((s) => s.testResults.speakers.isWorking);
  const volume = useSettingsStore((s) => s.audioSettings.speakerVolume);
  const earButton = (side: 'left' | 'right', label: string) => (
    <Button
      size="sm"
      variant={ear === side ? 'primary' : 'secondary'}
      aria-pressed={ear === side}
      disabled={!selected || testing}
      onClick={() => runTest('speakers', () => startSpeakerTest(side))}
    >
      {label}
    </Button>
  );
  return (
    <DeviceBox
      title={t`Speakers`}
      placeholder={t`Select Speakers`}
      unnamed={t`Speaker`}
      devices={devices}
      value={selected}
      onChange={(id) => selectAudioOutput(id)}
      actions={
        <>
          {earButton('left', t`Left`)}
          {earButton('right', t`Right`)}
          <Verdict working={testing ? null : working} />
        </>
      }
    >
      <div className="vn-av-field">
        <label htmlFor={volumeId}>{t`Volume`}</label>
        <div className="vn-av-slider">
          <input
            id={volumeId}
            type="range"
            min={0}
            max={100}
            value={volume}
            onChange={(event) => updateAudioSettings({ speakerVolume: Number(event.target.value) })}
          />
          <span>{volume}%</span>
        </div>
      </div>
    </DeviceBox>
  );
}

function Preview({ stream }: { stream: MediaStream }) {
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (video.current) video.current.srcObject = stream;
  }, [stream]);
  return <video ref={video} className="vn-av-preview" autoPlay muted playsInline />;
}

function Camera() {
  const { t } = useLingui();
  const devices = useSettingsStore((s) => s.videoInputDevices);
  const selected = useSettingsStore((s) => s.selectedVideoInput);
  const testing = useSettingsStore((s) => s.isTesting.camera);
  const result = useSettingsStore((s) => s.testResults.camera);
  return (
    <DeviceBox
      title={t`Camera`}
      placeholder={t`Select Camera`}
      unnamed={t`Camera`}
      devices={devices}
      value={selected}
      onChange={(id) => selectVideoInput(id)}
      actions={
        <Button disabled={!selected} onClick={() => (testing ? stopCameraTest() : runTest('camera', startCameraTest))}>
          {testing ? t`Stop` : t`Test`}
        </Button>
      }
    >
      {testing && result.stream && (
        <figure className="vn-av-figure">
          <Preview stream={result.stream} />
          <figcaption>
            {result.resolution} @ {result.frameRate} fps
          </figcaption>
        </figure>
      )}
    </DeviceBox>
  );
}

export function DevicesPanel() {
  return (
    <>
      <Microphone />
      <Speakers />
      <Camera />
    </>
  );
}
