import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { CSS_PROPERTIES, DEFAULT_THEME_COLORS, LIGHT_PALETTE, THEME_COLOR_FIELDS, type CssKey } from './tokens';

const sheet = readFileSync(join(import.meta.dirname, '../../components/theme.css'), 'utf8');

function block(selector: string): Map<string, string> {
  const start = sheet.indexOf(`${selector} {`);
  const body = sheet.slice(start, sheet.indexOf('}', start));
  return new Map([...body.matchAll(/(--theme-[\w-]+):\s*([^;]+);/g)].map((m) => [m[1]!, m[2]!.trim()]));
}

it('the style sheet declares every property, with the dark defaults', () => {
  const dark = block(':root');
  expect([...dark.keys()].sort()).toEqual(Object.values(CSS_PROPERTIES).sort());
  for (const { field, key } of THEME_COLOR_FIELDS) {
    expect(dark.get(CSS_PROPERTIES[key])?.toLowerCase(), field).toBe(DEFAULT_THEME_COLORS[field].toLowerCase());
  }
});

it('its light block holds the light palette', () => {
  const light = block(":root[data-theme='light']");
  for (const [key, value] of Object.entries(LIGHT_PALETTE) as [CssKey, string][]) {
    expect(light.get(CSS_PROPERTIES[key]), key).toBe(value);
  }
});
