// The colour mode and the applied theme. Both live on the document's root element as CSS
// properties and survive reloads through localStorage.
import { proxy } from 'valtio';
import { createLogger } from '../../lib/logger';
import { createStoreHook } from '../../lib/storeHook';
import { deriveMissing, removeProperties, toCssValues, writeProperties } from './apply';
import { DEFAULT_THEME_COLORS, LIGHT_PALETTE, type ThemeColors } from './tokens';

const logger = createLogger('ThemeStore');

export type ThemeMode = 'dark' | 'light';

export const THEME_STORAGE = {
  /** "light" means light; anything else or nothing means dark. */
  mode: 'theme',
  /** JSON {themeId, colors}. */
  activeTheme: 'vornel_active_theme',
} as const;

interface ThemeState {
  mode: ThemeMode;
  activeThemeId: string | null;
  activeThemeColors: ThemeColors | null;
}

function readStoredMode(): ThemeMode {
  try {
    return localStorage.getItem(THEME_STORAGE.mode) === 'light' ? 'light' : 'dark';
  } catch {
    return 'dark';
  }
}

export const themeState = proxy<ThemeState>({
  mode: readStoredMode(),
  activeThemeId: null,
  activeThemeColors: null,
});

const root = () => document.documentElement;

// The desktop shell paints its window frame in the page's theme colour.
function showThemeColor(colour: string): void {
  let meta = document.querySelector<HTMLMetaElement>('meta[name="theme-color"]');
  if (!meta) {
    meta = document.createElement('meta');
    meta.name = 'theme-color';
    document.head.append(meta);
  }
  meta.content = colour;
}

function showMode(mode: ThemeMode): void {
  const element = root();
  showThemeColor(mode === 'dark' ? DEFAULT_THEME_COLORS.background_color : String(LIGHT_PALETTE.bgBase));
  if (mode === 'dark') {
    element.classList.add('dark');
    element.removeAttribute('data-theme');
    return;
  }
  element.classList.remove('dark');
  element.setAttribute('data-theme', 'light');
  writeProperties(element, LIGHT_PALETTE);
}

function forgetSavedTheme(): void {
  try {
    localStorage.removeItem(THEME_STORAGE.activeTheme);
  } catch (error) {
    logger.warn('Failed to forget active theme:', error);
  }
}

/** Removes every theme property and the saved theme. */
export function clearTheme(): void {
  removeProperties(root());
  themeState.activeThemeId = null;
  themeState.activeThemeColors = null;
  forgetSavedTheme();
}

/** Shows the stored mode; the page's entry calls it before the first render. */
export function applyStoredMode(): void {
  themeState.mode = readStoredMode();
  showMode(themeState.mode);
}

/** Stores and shows the mode; a mode choice drops the applied theme. */
export function setMode(mode: ThemeMode): void {
  try {
    localStorage.setItem(THEME_STORAGE.mode, mode);
  } catch (error) {
    logger.warn('Failed to persist theme mode:', error);
  }
  themeState.mode = mode;
  clearTheme();
  showMode(mode);
}

export function toggleMode(): void {
  setMode(themeState.mode === 'dark' ? 'light' : 'dark');
}

/** Writes the theme's colours (and what follows from them) over the current look, and saves it. */
export function applyTheme(themeId: string | null, colors: ThemeColors | null | undefined): void {
  if (!colors || typeof colors !== 'object') return;
  writeProperties(root(), deriveMissing(toCssValues(colors)));
  themeState.activeThemeId = themeId;
  themeState.activeThemeColors = { ...colors };
  try {
    localStorage.setItem(THEME_STORAGE.activeTheme, JSON.stringify({ themeId, colors }));
  } catch (error) {
    logger.warn('Failed to persist active theme:', error);
  }
}

/** Re-applies the saved theme; a value that cannot be read is left out. */
export function loadActiveTheme(): void {
  let saved: unknown;
  try {
    const text = localStorage.getItem(THEME_STORAGE.activeTheme);
    if (text === null) return;
    saved = JSON.parse(text);
  } catch (error) {
    logger.warn('Failed to restore active theme:', error);
    return;
  }
  const record = saved as { themeId?: unknown; colors?: unknown } | null;
  if (!record || typeof record.colors !== 'object' || record.colors === null) {
    logger.warn('Failed to restore active theme:', saved);
    return;
  }
  applyTheme(typeof record.themeId === 'string' ? record.themeId : null, record.colors as ThemeColors);
}

export const useThemeStore = createStoreHook(themeState, { setMode, toggleMode, applyTheme, clearTheme });

export function useTheme() {
  const mode = useThemeStore((store) => store.mode);
  return { theme: mode, setTheme: setMode, toggleTheme: toggleMode, isDark: mode === 'dark' };
}
