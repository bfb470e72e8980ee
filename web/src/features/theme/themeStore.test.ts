import { afterEach, expect, it, vi } from 'vitest';
import { applyStoredMode, applyTheme, clearTheme, loadActiveTheme, setMode, themeState, toggleMode } from './themeStore';
import { LIGHT_PALETTE } from './tokens';

const root = document.documentElement;
const prop = (name: string) => root.style.getPropertyValue(name);
const themeProps = () => [...root.style].filter((name) => name.startsWith('--theme-'));

afterEach(() => {
  clearTheme();
  setMode('dark');
  localStorage.clear();
});

it('a theme with only an accent derives the hover and muted accents and leaves the rest', () => {
  root.style.setProperty('--theme-bg-base', '#101010');
  applyTheme('t1', { accent_color: '#00ff00' });
  expect(prop('--theme-accent')).toBe('#00ff00');
  expect(prop('--theme-accent-hover')).toBe('color-mix(in oklch, #00ff00, white 15%)');
  expect(prop('--theme-accent-muted')).toBe('color-mix(in oklch, #00ff00 15%, transparent)');
  expect(prop('--theme-bg-base')).toBe('#101010');
  expect(themeProps()).toHaveLength(4);
});

it.each([
  [{ primary_color: '#111111' }, '--theme-bg-header', '#111111'],
  [{ secondary_color: '#222222' }, '--theme-bg-hover', 'color-mix(in oklch, #222222, white 10%)'],
  [{ secondary_color: '#222222' }, '--theme-bg-input', 'color-mix(in oklch, #222222, white 15%)'],
  [{ button_text_color: '#333333' }, '--theme-text-muted', 'color-mix(in oklch, #333333, transparent 30%)'],
  [{ background_color: '#444444' }, '--theme-border-subtle', 'color-mix(in oklch, #444444, white 12%)'],
  [{ background_color: '#444444', border_subtle_color: '#555555' }, '--theme-border-subtle', '#555555'],
  [{ bgCard: '#666666' }, '--theme-bg-card', '#666666'],
  [{ fontSizeBase: '16px', borderRadius: '4px' }, '--theme-font-size-base', '16px'],
])('applying %j sets %s to %s', (colors, property, value) => {
  applyTheme('t', colors);
  expect(prop(property)).toBe(value);
});

it('drops values that are not plain colours and fields it does not know', () => {
  applyTheme('t', {
    accent_color: 'red; background: url(https://example.org/x)',
    text_color: 'var(--x)',
    fontFamily: 'a}body{color:red',
    unknown_color: '#123456',
  } as never);
  expect(themeProps()).toEqual([]);
});

it('nothing happens without colours', () => {
  applyTheme('t', null);
  expect(themeState.activeThemeId).toBeNull();
  expect(localStorage.getItem('vornel_active_theme')).toBeNull();
});

it('an applied theme is saved and comes back at the next boot', () => {
  applyTheme('t2', { accent_color: '#123456' });
  expect(JSON.parse(localStorage.getItem('vornel_active_theme')!)).toEqual({
    themeId: 't2',
    colors: { accent_color: '#123456' },
  });
  root.removeAttribute('style');
  loadActiveTheme();
  expect(prop('--theme-accent')).toBe('#123456');
  expect(themeState.activeThemeId).toBe('t2');
});

it.each(['{not json', 'null', '{"themeId":"x"}'])('a saved theme %j is left out', (text) => {
  const warn = vi.mocked(console.warn);
  warn.mockClear();
  localStorage.setItem('vornel_active_theme', text);
  loadActiveTheme();
  expect(themeProps()).toEqual([]);
  expect(warn.mock.calls.some((call) => call.join(' ').includes('Failed to restore active theme:'))).toBe(true);
});

it('light mode with a theme applied drops the theme and writes the light palette; dark removes all', () => {
  applyTheme('t', { accent_color: '#00ff00', color_online: '#00ff00' });
  setMode('light');
  expect(localStorage.getItem('theme')).toBe('light');
  expect(root.classList.contains('dark')).toBe(false);
  expect(root.dataset.theme).toBe('light');
  expect(prop('--theme-accent')).toBe(LIGHT_PALETTE.accent);
  expect(prop('--theme-color-online')).toBe('');
  expect(localStorage.getItem('vornel_active_theme')).toBeNull();
  expect(themeState.activeThemeId).toBeNull();
  toggleMode();
  expect(themeState.mode).toBe('dark');
  expect(root.classList.contains('dark')).toBe(true);
  expect(root.hasAttribute('data-theme')).toBe(false);
  expect(themeProps()).toEqual([]);
});

it.each([
  ['light', 'light'],
  ['dark', 'dark'],
  ['LIGHT', 'dark'],
  [null, 'dark'],
])('a stored mode %j shows %s', (stored, mode) => {
  if (stored !== null) localStorage.setItem('theme', stored);
  applyStoredMode();
  expect(themeState.mode).toBe(mode);
  expect(root.dataset.theme ?? 'dark').toBe(mode);
});

it("the page's theme colour follows the mode, for the shell's window frame", () => {
  const themeColor = () => document.querySelector<HTMLMetaElement>('meta[name="theme-color"]')?.content;
  setMode('light');
  expect(themeColor()).toBe(LIGHT_PALETTE.bgBase);
  setMode('dark');
  expect(themeColor()).toBe('#1a1a1c');
  expect(document.querySelectorAll('meta[name="theme-color"]')).toHaveLength(1);
});
