// The Themes tab: the two default themes first; custom themes follow once they are built.
import { useLingui } from '@lingui/react/macro';
import { useThemeStore, type ThemeMode } from '../../theme';
import { EmptyTab } from './EmptyTab';

function DefaultThemeCard({ mode, label, chosen, onChoose }: {
  mode: ThemeMode;
  label: string;
  chosen: boolean;
  onChoose: (mode: ThemeMode) => void;
}) {
  return (
    <button
      type="button"
      className={`vn-settings-theme-card vn-settings-theme-${mode}`}
      aria-pressed={chosen}
      onClick={() => onChoose(mode)}
    >
      <span className="vn-settings-theme-swatch" aria-hidden="true" />
      <span>{label}</span>
      {chosen && (
        <svg className="vn-settings-theme-check" viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
          <path fill="currentColor" d="M9 16.2 4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4L9 16.2Z" />
        </svg>
      )}
    </button>
  );
}

export default function ThemesTab() {
  const { t } = useLingui();
  const { mode, activeThemeId, setMode, clearTheme } = useThemeStore();
  const choose = (next: ThemeMode) => {
    clearTheme();
    setMode(next);
  };
  return (
    <div className="vn-settings-themes">
      <h3 className="vn-settings-section-title">{t`Default Themes`}</h3>
      <div className="vn-settings-theme-cards">
        <DefaultThemeCard mode="dark" label={t`Dark`} chosen={!activeThemeId && mode === 'dark'} onChoose={choose} />
        <DefaultThemeCard mode="light" label={t`Light`} chosen={!activeThemeId && mode === 'light'} onChoose={choose} />
      </div>
      <EmptyTab holds={t`Custom themes: create your own, browse the community's and apply one.`} />
    </div>
  );
}
