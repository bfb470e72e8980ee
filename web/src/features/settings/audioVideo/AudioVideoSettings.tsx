// The Voice & Video settings: devices and their tests, capture processing, video and display
// preferences. Every change is stored at once; the footer says so.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '../../../components/Button';
import { createLogger } from '../../../lib/logger';
import { detectCapabilities, endDeviceTests, enumerateDevices, resetToDefaults, watchDevices } from '../../mediaSettings';
import { DevicesPanel } from './DevicesPanel';
import { AudioPanel, InfoPanel, VideoPanel } from './SettingsPanels';
import './audioVideo.css';

const logger = createLogger('AudioVideoSettings');

const PANELS = ['devices', 'audio', 'video', 'info'] as const;
type Panel = (typeof PANELS)[number];

const VIEWS: Record<Panel, () => React.JSX.Element> = {
  devices: DevicesPanel,
  audio: AudioPanel,
  video: VideoPanel,
  info: InfoPanel,
};

export function AudioVideoSettings() {
  const { t } = useLingui();
  const baseId = useId();
  const [panel, setPanel] = useState<Panel>('devices');
  const tabs = useRef<Record<Panel, HTMLButtonElement | null>>({ devices: null, audio: null, video: null, info: null });
  const names: Record<Panel, string> = { devices: t`Devices`, audio: t`Audio`, video: t`Video`, info: t`Info` };

  useEffect(() => {
    detectCapabilities();
    enumerateDevices().catch((error: unknown) => logger.warn('Device enumeration failed:', error));
    const stopWatching = watchDevices();
    return () => {
      stopWatching();
      endDeviceTests();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    event.preventDefault();
    const next = PANELS[(PANELS.indexOf(panel) + step + PANELS.length) % PANELS.length] ?? 'devices';
    setPanel(next);
    tabs.current[next]?.focus();
  };

  const View = VIEWS[panel];
  return (
    <div className="vn-av">
      <div className="vn-av-tabs" role="tablist" aria-label={t`Voice & Video`} onKeyDown={onKeyDown}>
        {PANELS.map((id) => (
          <button
            key={id}
            ref={(element) => {
              tabs.current[id] = element;
            }}
            type="button"
            role="tab"
            id={`${baseId}-${id}`}
            aria-selected={panel === id}
            aria-controls={`${baseId}-panel`}
            tabIndex={panel === id ? 0 : -1}
            className="vn-av-tab"
            onClick={() => setPanel(id)}
          >
            {names[id]}
          </button>
        ))}
      </div>
      <div className="vn-av-panel" role="tabpanel" id={`${baseId}-panel`} aria-labelledby={`${baseId}-${panel}`}>
        <View />
      </div>
      <footer className="vn-av-footer">
        <Button onClick={resetToDefaults}>{t`Reset to Defaults`}</Button>
        <span className="vn-av-note">{t`Changes save automatically`}</span>
      </footer>
    </div>
  );
}
