export {
  applyStoredMode,
  applyTheme,
  clearTheme,
  loadActiveTheme,
  setMode,
  themeState,
  toggleMode,
  useTheme,
  useThemeStore,
  type ThemeMode,
} from './themeStore';
export { ThemeProvider } from './ThemeProvider';
export {
  CSS_PROPERTIES,
  DEFAULT_THEME_COLORS,
  LIGHT_PALETTE,
  THEME_COLOR_FIELDS,
  type ThemeColors,
} from './tokens';
