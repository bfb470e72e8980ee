// One module per tab, loaded when the tab is first shown.
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';
import type { TabId } from '../tabTable';
import type { SettingsTabProps } from './types';

type TabModule = { default: ComponentType<SettingsTabProps> };

const TAB_LOADERS: Record<TabId, () => Promise<TabModule>> = {
  account: () => import('./AccountTab'),
  bot: () => import('./BotTab'),
  oauth2: () => import('./OAuth2Tab'),
  password: () => import('./PasswordTab'),
  sessions: () => import('./SessionsTab'),
  notifications: () => import('./NotificationsTab'),
  dms: () => import('./DmsTab'),
  audiovideo: () => import('./AudioVideoTab'),
  desktop: () => import('./DesktopTab'),
  overlay: () => import('./OverlayTab'),
  timezone: () => import('./TimezoneTab'),
  keybinds: () => import('./KeybindsTab'),
  themes: () => import('./ThemesTab'),
  language: () => import('./LanguageTab'),
  'delete-account': () => import('./DeleteAccountTab'),
};

const views = new Map<TabId, LazyExoticComponent<ComponentType<SettingsTabProps>>>();

export function tabView(id: TabId): LazyExoticComponent<ComponentType<SettingsTabProps>> {
  let view = views.get(id);
  if (!view) {
    view = lazy(TAB_LOADERS[id]);
    views.set(id, view);
  }
  return view;
}

export type { SettingsTabProps } from './types';
