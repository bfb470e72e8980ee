// The Audio, Video and Info tabs of Voice & Video.
import { useLingui } from '@lingui/react/macro';
import { useId, type ReactNode } from 'react';
import { Switch } from '../../../components/Toggle';
import {
  updateAudioSettings,
  updatePushToTalkSettings,
  updateQualitySettings,
  updateUIPreferences,
  updateVideoSettings,
  useSettingsStore,
  type ScreenShareResolution,
} from '../../mediaSettings';

function Box({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="vn-av-box" aria-labelledby={id}>
      <h3 id={id}>{title}</h3>
      {children}
    </section>
  );
}

function Choice<T extends string | number>({ label, value, options, onChange, note, hideLabel = false }: {
  label: string;
  /** The box's heading already says it on screen. */
  hideLabel?: boolean;
  value: T;
  options: readonly { value: T; text: string }[];
  onChange: (value: T) => void;
  note?: string;
}) {
  const id = useId();
  return (
    <div className="vn-av-field">
      <label htmlFor={id} className={hideLabel ? 'vn-av-hidden-label' : undefined}>
        {label}
      </label>
      <select
        id={id}
        className="vn-av-select"
        value={String(value)}
        onChange={(event) => {
          const picked = options.find((option) => String(option.value) === event.target.value);
          if (picked) onChange(picked.value);
        }}
      >
        {options.map((option) => (
          <option key={String(option.value)} value={String(option.value)}>
            {option.text}
          </option>
        ))}
      </select>
      {note && <p className="vn-av-note">{note}</p>}
    </div>
  );
}

function Described({ text, hint }: { text: string; hint: string }) {
  return (
    <span className="vn-av-described">
      <span>{text}</span>
      <span className="vn-av-note">{hint}</span>
    </span>
  );
}

export function AudioPanel() {
  const { t } = useLingui();
  const delayId = useId();
  const audio = useSettingsStore((s) => s.audioSettings);
  const ptt = useSettingsStore((s) => s.pushToTalk);
  return (
    <>
      <Box title={t`Audio Processing`}>
        <Switch
          label={t`Echo Cancellation`}
          checked={audio.echoCancellation}
          onChange={(on) => updateAudioSettings({ echoCancellation: on })}
        />
        <Switch
          label={t`Noise Suppression`}
          checked={audio.noiseSuppression}
          onChange={(on) => updateAudioSettings({ noiseSuppression: on })}
        />
        <Switch
          label={t`Auto Gain Control`}
          checked={audio.autoGainControl}
          onChange={(on) => updateAudioSettings({ autoGainControl: on })}
        />
      </Box>
      <Box title={t`Sample Rate`}>
        <Choice
          label={t`Sample Rate`}
          hideLabel
          value={audio.sampleRate}
          options={[
            { value: 48000, text: t`48 kHz (High Quality)` },
            { value: 44100, text: t`44.1 kHz (Standard)` },
            { value: 22050, text: t`22 kHz (Low)` },
            { value: 16000, text: t`16 kHz (Very Low)` },
          ]}
          onChange={(sampleRate) => updateAudioSettings({ sampleRate })}
          note={t`Higher sample rates use more bandwidth`}
        />
      </Box>
      <Box title={t`Push to Talk`}>
        <Switch
          label={
            <Described
              text={t`Enable Push to Talk`}
              hint={t`Hold a key to unmute, release to mute. Set the key in Keybinds settings.`}
            />
          }
          checked={ptt.enabled}
          onChange={(enabled) => updatePushToTalkSettings({ enabled })}
        />
        {ptt.enabled && (
          <div className="vn-av-field">
            <label htmlFor={delayId}>
              {t`Release Delay`} <span className="vn-av-value">{ptt.releaseDelay}ms</span>
            </label>
            <input
              id={delayId}
              type="range"
              min={0}
              max={500}
              step={50}
              value={ptt.releaseDelay}
              onChange={(event) => updatePushToTalkSettings({ releaseDelay: Number(event.target.value) })}
            />
            <p className="vn-av-note">{t`Delay before re-muting after releasing the key. Prevents clipping.`}</p>
          </div>
        )}
      </Box>
    </>
  );
}

const SCREEN_SHARE_RESOLUTIONS: readonly ScreenShareResolution[] = ['4K', '1440p', '1080p', '720p'];

export function VideoPanel() {
  const { t } = useLingui();
  const video = useSettingsStore((s) => s.videoSettings);
  const quality = useSettingsStore((s) => s.qualitySettings);
  const supported = useSettingsStore((s) => s.videoCapabilities.supportedResolutions);
  const resolutions = supported.length
    ? supported.map((r) => ({ value: r.name, text: `${r.name} (${r.width}x${r.height})` }))
    : [
        { value: '720p', text: t`720p (Default)` },
        { value: '480p', text: t`480p (Low)` },
      ];
  const chosen = supported.find((r) => r.name === video.preferredResolution);
  const rates = chosen?.frameRates.length ? chosen.frameRates : [15, 30];
  return (
    <>
      <Box title={t`Camera`}>
        <Choice
          label={t`Resolution`}
          value={video.preferredResolution}
          options={resolutions}
          onChange={(preferredResolution) => updateVideoSettings({ preferredResolution })}
        />
        <Choice
          label={t`Frame Rate`}
          value={video.preferredFrameRate}
          options={rates.map((rate) => ({ value: rate, text: t`${rate} fps` }))}
          onChange={(preferredFrameRate) => updateVideoSettings({ preferredFrameRate })}
        />
      </Box>
      <Box title={t`Performance`}>
        <Switch
          label={<Described text={t`Adaptive Quality`} hint={t`Adjusts based on network`} />}
          checked={quality.adaptiveQuality}
          onChange={(adaptiveQuality) => updateQualitySettings({ adaptiveQuality })}
        />
        <Switch
          label={<Described text={t`Low Bandwidth Mode`} hint={t`Limits to 480p @ 15fps`} />}
          checked={quality.lowBandwidthMode}
          onChange={(lowBandwidthMode) => updateQualitySettings({ lowBandwidthMode })}
        />
      </Box>
      <Box title={t`Screen Share`}>
        <Choice
          label={t`Resolution`}
          value={video.screenShareResolution ?? '1080p'}
          options={SCREEN_SHARE_RESOLUTIONS.map((value) => ({
            value,
            text: value === '1080p' ? t`1080p (Default)` : value,
          }))}
          onChange={(screenShareResolution) => updateVideoSettings({ screenShareResolution })}
        />
        <Switch
          label={t`Include system audio`}
          checked={video.screenShareAudio}
          onChange={(screenShareAudio) => updateVideoSettings({ screenShareAudio })}
        />
      </Box>
    </>
  );
}

export function InfoPanel() {
  const { t } = useLingui();
  const ui = useSettingsStore((s) => s.uiPreferences);
  const caps = useSettingsStore((s) => s.videoCapabilities);
  const audioCodecs = useSettingsStore((s) => s.audioCodecs);
  const network = useSettingsStore((s) => s.networkCapabilities);
  const list = (values: readonly string[]) => (values.length ? values.join(', ') : t`Detecting...`);
  const screen = caps.supportsScreenShare
    ? t`Max ${caps.maxScreenShareWidth}x${caps.maxScreenShareHeight}`
    : t`Not supported`;
  const connection = network.effectiveType !== 'unknown' ? network.effectiveType.toUpperCase() : network.connectionType;
  return (
    <>
      <Box title={t`Display Options`}>
        <Switch
          label={t`Show Connection Quality`}
          checked={ui.showConnectionQuality}
          onChange={(showConnectionQuality) => updateUIPreferences({ showConnectionQuality })}
        />
        <Switch
          label={t`Show Participant Names`}
          checked={ui.showParticipantNames}
          onChange={(showParticipantNames) => updateUIPreferences({ showParticipantNames })}
        />
        <Switch
          label={t`Auto-hide Controls`}
          checked={ui.autoHideControls}
          onChange={(autoHideControls) => updateUIPreferences({ autoHideControls })}
        />
      </Box>
      <Box title={t`Device Info`}>
        <p>{t`Camera: Max ${caps.maxWidth}x${caps.maxHeight} @ ${caps.maxFrameRate}fps`}</p>
        <p>{t`Screen Share: ${screen}`}</p>
        <p>{t`Audio Codecs: ${list(audioCodecs)}`}</p>
        <p>{t`Video Codecs: ${list(caps.supportedCodecs)}`}</p>
      </Box>
      {network.connectionType !== 'unknown' && (
        <Box title={t`Network`}>
          <p>{t`Connection: ${connection}`}</p>
          {network.downlink !== null && <p>{t`Downlink: ${network.downlink} Mbps`}</p>}
          {network.rtt !== null && <p>{t`RTT: ${network.rtt}ms`}</p>}
        </Box>
      )}
    </>
  );
}
