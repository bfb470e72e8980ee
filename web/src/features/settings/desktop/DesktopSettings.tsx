// The Desktop Settings tab: starting with the computer, the tray, and the game activity.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import '../../../components/Toggle.css';
import { settingsPorts } from '../ports';
import { setNativePref, useNativePrefs, type NativePref } from './nativePrefs';
import { PrefRow } from './PrefRow';
import './desktop.css';

const GAME_DETECTION_KEY = 'vornel-game-detection';

function gameDetectionOn(): boolean {
  try {
    return localStorage.getItem(GAME_DETECTION_KEY) !== 'false';
  } catch {
    return true;
  }
}

export function DesktopSettings({ setPageError }: { setPageError: (text: string | null) => void }) {
  const { t } = useLingui();
  const prefs = useNativePrefs();
  const [pending, setPending] = useState<NativePref | null>(null);
  const [gameActivity, setGameActivity] = useState(gameDetectionOn);

  const change = async (name: NativePref, enabled: boolean) => {
    setPending(name);
    const result = await setNativePref(name, enabled);
    setPending(null);
    setPageError(result.success ? null : (result.error ?? null));
  };
  const changeGameActivity = (enabled: boolean) => {
    settingsPorts.get().setActivityDetectionEnabled(enabled);
    setGameActivity(enabled);
  };

  const row = (name: NativePref, title: string, description: string) => (
    <PrefRow
      title={title}
      description={description}
      checked={prefs[name]}
      busy={pending === name}
      onChange={(enabled) => void change(name, enabled)}
    />
  );
  return (
    <div className="vn-prefs">
      <section className="vn-pref-card">
        {row('autostart', t`Launch on Startup`, t`Automatically start Vornel when you log in to your computer`)}
        {row('startMinimized', t`Start Minimized`, t`When launched, Vornel starts in the background so it stays out of your way`)}
        {row(
          'closeToTray',
          t`Close Button Minimizes to Tray`,
          t`Hitting X will make Vornel sit back and relax in your system tray when you close the app`,
        )}
      </section>
      <section className="vn-pref-card">
        <PrefRow
          title={t`Game Activity`}
          description={t`Detect running games and show "Playing" status on your profile`}
          checked={gameActivity}
          onChange={changeGameActivity}
        />
      </section>
    </div>
  );
}
