// The navigation labels, headings and subtitles of the settings tabs.
import { useLingui } from '@lingui/react/macro';
import type { TabId } from './tabTable';

export interface TabTexts {
  label: string;
  heading: string;
  subtitle: string | null;
  /** The title above the tab in the phone layout. */
  narrowTitle: string;
}

export function useTabTexts(): Record<TabId, TabTexts> {
  const { t } = useLingui();
  const texts = (label: string, heading: string, subtitle: string | null, narrowTitle = heading) => ({
    label,
    heading,
    subtitle,
    narrowTitle,
  });
  return {
    account: texts(t`My Account`, t`My Account`, t`Manage your account settings and profile`),
    bot: texts(t`Bot Profile`, t`Bot Profile`, t`Configure your bot settings and appearance`),
    oauth2: texts(t`OAuth2 Apps`, t`OAuth2 Applications`, t`Manage your OAuth2 applications and tokens`),
    password: texts(t`Password & Security`, t`Password & Security`, t`Update your password and security settings`),
    sessions: texts(t`Sessions`, t`Active Sessions`, t`View and manage your active sessions`, t`Sessions`),
    notifications: texts(t`Notifications`, t`Notifications`, t`Manage your email notification preferences`),
    dms: texts(t`DMs & Calls`, t`DMs & Calls`, t`Control who can message and call you`),
    audiovideo: texts(t`Voice & Video`, t`Voice & Video`, t`Configure audio and video settings`),
    desktop: texts(t`Desktop Settings`, t`Desktop Settings`, t`Configure startup, tray, and game activity settings`),
    overlay: texts(t`Overlay`, t`Overlay`, t`Configure voice overlay appearance and position`),
    timezone: texts(t`Timezone`, t`Timezone`, t`Configure your time format and timezone preferences`),
    keybinds: texts(t`Keybinds`, t`Keybinds`, null),
    themes: texts(t`Themes`, t`Themes`, t`Create, browse, and apply custom themes`),
    language: texts(t`Language`, t`Language`, t`Choose your language and browse community translations`),
    'delete-account': texts(t`Delete Account`, t`Delete Account`, t`Permanently delete your Vornel account`),
  };
}
