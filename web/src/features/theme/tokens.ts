// The theme's CSS properties and its two built-in looks. components/theme.css holds the same dark
// defaults for the first paint; tokens.test.ts keeps the two in step.

export const CSS_PROPERTIES = {
  accent: '--theme-accent',
  accentHover: '--theme-accent-hover',
  accentMuted: '--theme-accent-muted',
  bgBase: '--theme-bg-base',
  bgCard: '--theme-bg-card',
  bgElevated: '--theme-bg-elevated',
  bgHover: '--theme-bg-hover',
  bgSidebar: '--theme-bg-sidebar',
  bgHeader: '--theme-bg-header',
  bgInput: '--theme-bg-input',
  textPrimary: '--theme-text-primary',
  textSecondary: '--theme-text-secondary',
  textMuted: '--theme-text-muted',
  border: '--theme-border',
  borderSubtle: '--theme-border-subtle',
  textLink: '--theme-text-link',
  bgModal: '--theme-bg-modal',
  scrollbarThumb: '--theme-scrollbar-thumb',
  scrollbarHover: '--theme-scrollbar-thumb-hover',
  colorOnline: '--theme-color-online',
  colorIdle: '--theme-color-idle',
  colorDnd: '--theme-color-dnd',
  colorOffline: '--theme-color-offline',
  colorDanger: '--theme-color-danger',
  colorSuccess: '--theme-color-success',
  colorWarning: '--theme-color-warning',
  colorInfo: '--theme-color-info',
  borderStrong: '--theme-border-strong',
  fontFamily: '--theme-font-family',
  fontSizeBase: '--theme-font-size-base',
  borderRadius: '--theme-border-radius',
} as const;

export type CssKey = keyof typeof CSS_PROPERTIES;
export type CssValues = Partial<Record<CssKey, string>>;

/** The keys that are not colours; a theme may carry them under their own names. */
export const TYPE_KEYS: readonly CssKey[] = ['fontFamily', 'fontSizeBase', 'borderRadius'];

export const THEME_COLOR_FIELDS = [
  { field: 'accent_color', label: 'Accent', key: 'accent', fallback: '#FFC928' },
  { field: 'accent_hover_color', label: 'Accent Hover', key: 'accentHover', fallback: '#ffcf33' },
  { field: 'accent_muted_color', label: 'Accent Muted', key: 'accentMuted', fallback: '#3D3021' },
  { field: 'primary_color', label: 'Primary', key: 'bgSidebar', fallback: '#1d1d21' },
  { field: 'secondary_color', label: 'Secondary', key: 'bgElevated', fallback: '#4E5058' },
  { field: 'background_color', label: 'Background', key: 'bgBase', fallback: '#1a1a1c' },
  { field: 'surface_color', label: 'Surface', key: 'bgCard', fallback: '#2a2a2e' },
  { field: 'bg_hover_color', label: 'Hover', key: 'bgHover', fallback: '#32323a' },
  { field: 'bg_input_color', label: 'Input', key: 'bgInput', fallback: '#383a40' },
  { field: 'bg_header_color', label: 'Header', key: 'bgHeader', fallback: '#1d1d21' },
  { field: 'text_color', label: 'Text', key: 'textPrimary', fallback: '#F2F3F5' },
  { field: 'button_text_color', label: 'Text Secondary', key: 'textSecondary', fallback: '#949BA4' },
  { field: 'text_muted_color', label: 'Text Muted', key: 'textMuted', fallback: '#949BA4' },
  { field: 'button_bg_color', label: 'Border', key: 'border', fallback: '#3F4147' },
  { field: 'border_subtle_color', label: 'Border Subtle', key: 'borderSubtle', fallback: '#2b2d31' },
  { field: 'text_link_color', label: 'Link Color', key: 'textLink', fallback: '#00aff4' },
  { field: 'bg_modal_color', label: 'Modal Background', key: 'bgModal', fallback: '#2a2a2f' },
  { field: 'scrollbar_thumb_color', label: 'Scrollbar', key: 'scrollbarThumb', fallback: '#3a3a3f' },
  { field: 'scrollbar_hover_color', label: 'Scrollbar Hover', key: 'scrollbarHover', fallback: '#4a4a50' },
  { field: 'color_online', label: 'Online Status', key: 'colorOnline', fallback: '#23a559' },
  { field: 'color_idle', label: 'Idle Status', key: 'colorIdle', fallback: '#f0b232' },
  { field: 'color_dnd', label: 'DND Status', key: 'colorDnd', fallback: '#da373c' },
  { field: 'color_offline', label: 'Offline Status', key: 'colorOffline', fallback: '#80848e' },
  { field: 'color_danger', label: 'Danger Color', key: 'colorDanger', fallback: '#da373c' },
  { field: 'color_success', label: 'Success Color', key: 'colorSuccess', fallback: '#23a559' },
  { field: 'color_warning', label: 'Warning Color', key: 'colorWarning', fallback: '#f0b232' },
  { field: 'color_info', label: 'Info Color', key: 'colorInfo', fallback: '#00aff4' },
  { field: 'border_strong_color', label: 'Border Strong', key: 'borderStrong', fallback: '#3a3a40' },
] as const satisfies readonly { field: string; label: string; key: CssKey; fallback: string }[];

export type ThemeColorField = (typeof THEME_COLOR_FIELDS)[number]['field'];
export type ThemeColors = Partial<Record<ThemeColorField | CssKey, string>>;

/** The dark look, by theme field. */
export const DEFAULT_THEME_COLORS = Object.fromEntries(
  THEME_COLOR_FIELDS.map(({ field, fallback }) => [field, fallback]),
) as Record<ThemeColorField, string>;

/** Written in light mode while no theme is applied. */
export const LIGHT_PALETTE: CssValues = {
  accent: '#D4507A',
  accentHover: '#C24468',
  accentMuted: 'rgba(212, 80, 122, 0.15)',
  bgBase: '#FAF5F7',
  bgCard: '#FFFFFF',
  bgElevated: '#F5EDF0',
  bgHover: '#F0E4E8',
  bgInput: '#FAF5F7',
  bgSidebar: '#F0E4E8',
  bgHeader: '#FAF5F7',
  textPrimary: '#2e2d2d',
  textSecondary: '#5c5a5a',
  textMuted: '#8a8686',
  border: '#E8D8DE',
  borderSubtle: '#F0E4E8',
};
