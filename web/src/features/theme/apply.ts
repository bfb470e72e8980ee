// From a theme's colours to the root element's properties: map the fields to CSS keys, keep only
// values that are safe to write, fill the keys a theme may leave out, write them.
import { isSafeColor } from '../../lib/colors';
import { CSS_PROPERTIES, THEME_COLOR_FIELDS, TYPE_KEYS, type CssKey, type CssValues, type ThemeColors } from './tokens';

const KEY_OF_FIELD = new Map<string, CssKey>(THEME_COLOR_FIELDS.map(({ field, key }) => [field, key]));
const FONT_FAMILY = /^[\w\s,'"-]{1,200}$/;
const LENGTH = /^\d{1,3}(?:\.\d{1,3})?(?:px|rem|em)$/;

function isCssKey(name: string): name is CssKey {
  return Object.hasOwn(CSS_PROPERTIES, name);
}

function isSafeValue(key: CssKey, value: string): boolean {
  if (key === 'fontFamily') return FONT_FAMILY.test(value);
  if (TYPE_KEYS.includes(key)) return LENGTH.test(value);
  return isSafeColor(value);
}

/** The theme's values by CSS key: fields through their table, CSS keys as they are, others dropped. */
export function toCssValues(colors: ThemeColors): CssValues {
  const values: CssValues = {};
  for (const [name, raw] of Object.entries(colors)) {
    const key = KEY_OF_FIELD.get(name) ?? (isCssKey(name) ? name : undefined);
    if (!key || typeof raw !== 'string') continue;
    const value = raw.trim();
    if (isSafeValue(key, value)) values[key] = value;
  }
  return values;
}

const mix = (color: string, rest: string) => `color-mix(in oklch, ${color}${rest})`;

/** Fills each missing key that can be derived from one the theme has. */
export function deriveMissing(values: CssValues): CssValues {
  const out = { ...values };
  const { accent, bgSidebar, bgElevated, textSecondary, bgBase } = values;
  if (accent) {
    out.accentHover ??= mix(accent, ', white 15%');
    out.accentMuted ??= mix(accent, ' 15%, transparent');
  }
  if (bgSidebar) out.bgHeader ??= bgSidebar;
  if (bgElevated) {
    out.bgHover ??= mix(bgElevated, ', white 10%');
    out.bgInput ??= mix(bgElevated, ', white 15%');
  }
  if (textSecondary) out.textMuted ??= mix(textSecondary, ', transparent 30%');
  if (bgBase) out.borderSubtle ??= mix(bgBase, ', white 12%');
  return out;
}

export function writeProperties(root: HTMLElement, values: CssValues): void {
  for (const [key, value] of Object.entries(values) as [CssKey, string | undefined][]) {
    if (value) root.style.setProperty(CSS_PROPERTIES[key], value);
  }
}

export function removeProperties(root: HTMLElement): void {
  for (const property of Object.values(CSS_PROPERTIES)) root.style.removeProperty(property);
}
