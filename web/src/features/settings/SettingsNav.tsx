// The settings navigation: "ESC", the user and app sections, "Delete Account" and "Log Out".
import { useLingui } from '@lingui/react/macro';
import type { TabEntry, TabId, TabSection } from './tabTable';
import type { TabTexts } from './tabTexts';

export function SettingsNav({ tabs, texts, current, onChoose, onEscape, onLogOut }: {
  tabs: readonly TabEntry[];
  texts: Record<TabId, TabTexts>;
  /** The highlighted tab; null in the phone layout's list. */
  current: TabId | null;
  onChoose: (id: TabId) => void;
  onEscape: () => void;
  onLogOut: () => void;
}) {
  const { t } = useLingui();
  const entries = (section: TabSection) =>
    tabs
      .filter((tab) => tab.section === section)
      .map((tab) => (
        <li key={tab.id}>
          <button
            type="button"
            className="vn-settings-nav-item"
            data-tab={tab.id}
            aria-current={tab.id === current ? 'page' : undefined}
            onClick={() => onChoose(tab.id)}
          >
            {texts[tab.id].label}
          </button>
        </li>
      ));
  return (
    <nav className="vn-settings-nav" aria-label={t`Settings`}>
      <button type="button" className="vn-settings-esc" onClick={onEscape}>
        <span aria-hidden="true">✕</span>
        {t`ESC`}
      </button>
      <h2 className="vn-settings-nav-heading">{t`User Settings`}</h2>
      <ul>{entries('user')}</ul>
      <h2 className="vn-settings-nav-heading">{t`App Settings`}</h2>
      <ul>{entries('app')}</ul>
      <hr className="vn-settings-nav-divider" />
      <ul>
        {entries('end')}
        <li>
          <button type="button" className="vn-settings-nav-item vn-settings-logout" onClick={onLogOut}>
            {t`Log Out`}
          </button>
        </li>
      </ul>
    </nav>
  );
}
