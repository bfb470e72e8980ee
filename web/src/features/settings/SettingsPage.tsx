// The user settings page: the tabs of the account and the app, side by side on wide screens and
// as a list, then one tab under a back bar, on a phone.
import { useLingui } from '@lingui/react/macro';
import { Suspense, useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { SkeletonRows } from '../../components/Spinner';
import { logout } from '../auth';
import { loadNativePrefs } from './desktop/nativePrefs';
import { SettingsNav } from './SettingsNav';
import { tabView } from './tabs';
import { firstTab, visibleTabs, type TabId } from './tabTable';
import { useTabTexts, type TabTexts } from './tabTexts';
import { useNarrow } from './useNarrow';
import './settings.css';

function TabLoading({ id }: { id: TabId }) {
  const { t } = useLingui();
  const text: Partial<Record<TabId, string>> = {
    keybinds: t`Loading keybinds...`,
    themes: t`Loading themes...`,
    language: t`Loading language settings...`,
  };
  return (
    <div className="vn-settings-loading" role="status">
      {text[id] ?? <SkeletonRows rows={4} />}
    </div>
  );
}

function TabContent({ id, texts, error, setPageError, narrow }: {
  id: TabId;
  texts: TabTexts;
  error: string | null;
  setPageError: (text: string | null) => void;
  narrow: boolean;
}) {
  const View = tabView(id);
  return (
    <div className="vn-settings-content" data-tab={id}>
      {!narrow && (
        <header className="vn-settings-header">
          <h1>{texts.heading}</h1>
          {texts.subtitle && <p>{texts.subtitle}</p>}
        </header>
      )}
      {error && (
        <div className="vn-settings-error" role="alert">
          {error}
        </div>
      )}
      <Suspense fallback={<TabLoading id={id} />}>
        <View setPageError={setPageError} />
      </Suspense>
    </div>
  );
}

export default function Settings() {
  const { t } = useLingui();
  const location = useLocation();
  const navigate = useNavigate();
  const narrow = useNarrow();
  const texts = useTabTexts();
  const [tab, setTab] = useState<TabId>(() => firstTab(location.state));
  const [showList, setShowList] = useState(true);
  const [pageError, setPageError] = useState<string | null>(null);
  const tabs = visibleTabs(narrow);
  // The shell's preferences are read once per opening of the page.
  useEffect(() => void loadNativePrefs(), []);

  const choose = (id: TabId) => {
    setTab(id);
    setShowList(false);
  };
  const escape = () => navigate('/dashboard');
  // Signing out never fails locally: a refused server call is logged by the session itself.
  const logOut = async () => {
    await logout();
    navigate('/login', { replace: true });
  };

  const nav = (current: TabId | null) => (
    <SettingsNav tabs={tabs} texts={texts} current={current} onChoose={choose} onEscape={escape} onLogOut={logOut} />
  );
  const content = (
    <TabContent id={tab} texts={texts[tab]} error={pageError} setPageError={setPageError} narrow={narrow} />
  );

  if (narrow) {
    return (
      <div className="vn-settings vn-settings-narrow">
        {showList ? (
          nav(null)
        ) : (
          <div className="vn-settings-narrow-tab">
            <div className="vn-settings-back-bar">
              <button type="button" className="vn-settings-back" aria-label={t`Back`} onClick={() => setShowList(true)}>
                <svg viewBox="0 0 24 24" width="20" height="20" aria-hidden="true">
                  <path fill="currentColor" d="M20 11H7.8l5.6-5.6L12 4l-8 8 8 8 1.4-1.4L7.8 13H20v-2Z" />
                </svg>
              </button>
              <h1>{texts[tab].narrowTitle}</h1>
            </div>
            {content}
          </div>
        )}
      </div>
    );
  }
  return (
    <div className="vn-settings vn-settings-wide">
      <aside className="vn-settings-side">{nav(tab)}</aside>
      <div className="vn-settings-main">{content}</div>
    </div>
  );
}
