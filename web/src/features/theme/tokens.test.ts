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

/** Every custom property the sheet gives a selector, over all of its blocks; light mode over dark. */
function declarations(...selectors: string[]): Map<string, string> {
  const found = new Map<string, string>();
  for (const selector of selectors) {
    for (const start of [...sheet.matchAll(new RegExp(`${selector.replace(/[[\]']/g, '\\$&')} \\{`, 'g'))].map((m) => m.index)) {
      const body = sheet.slice(start, sheet.indexOf('}', start));
      for (const m of body.matchAll(/(--[\w-]+):\s*([^;]+);/g)) found.set(m[1]!, m[2]!.trim());
    }
  }
  return found;
}

type Rgb = [number, number, number];

function hex(value: string): Rgb {
  const digits = /^#([0-9a-f]{6})$/i.exec(value)?.[1];
  if (!digits) throw new Error(`not a plain colour: ${value}`);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as Rgb;
}

// Only the forms the code colours use: a property, a colour, and a two-colour sRGB mix.
function resolve(value: string, props: Map<string, string>): Rgb {
  const reference = /^var\((--[\w-]+)\)$/.exec(value);
  if (reference) return resolve(props.get(reference[1]!)!, props);
  const mix = /^color-mix\(in srgb, (var\([\w-]+\)) (\d+)%, (var\([\w-]+\))\)$/.exec(value);
  if (!mix) return hex(value);
  const share = Number(mix[2]) / 100;
  const [a, b] = [resolve(mix[1]!, props), resolve(mix[3]!, props)];
  return a.map((channel, i) => channel * share + b[i]! * (1 - share)) as Rgb;
}

function luminance(rgb: Rgb): number {
  const [r, g, b] = rgb.map((channel) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }) as Rgb;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: Rgb, b: Rgb): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

const MODES: [string, string[]][] = [
  ['dark', [':root']],
  ['light', [':root', ":root[data-theme='light']"]],
];

/** A ground that may be see-through, laid over the one beneath it. */
function layered(value: string, under: Rgb, props: Map<string, string>): Rgb {
  const rgba = /^rgba\((\d+), (\d+), (\d+), ([\d.]+)\)$/.exec(value);
  if (!rgba) return resolve(value, props);
  const alpha = Number(rgba[4]);
  return under.map((channel, i) => Number(rgba[i + 1]) * alpha + channel * (1 - alpha)) as Rgb;
}

it.each(MODES)('every code colour reads at normal size on the elevated ground in %s mode', (_mode, selectors) => {
  const props = declarations(...selectors);
  const ground = resolve('var(--theme-bg-elevated)', props);
  const codeColours = [...props.keys()].filter((name) => name.startsWith('--vn-code-'));
  expect(codeColours.length).toBeGreaterThan(5);
  for (const name of codeColours) {
    expect(contrast(resolve(`var(${name})`, props), ground), name).toBeGreaterThanOrEqual(4.5);
  }
});

it.each(MODES)('callout headers and pill texts read at normal size on their grounds in %s mode', (_mode, selectors) => {
  const props = declarations(...selectors);
  const elevated = resolve('var(--theme-bg-elevated)', props);
  const pill = layered(props.get('--theme-accent-muted')!, resolve('var(--theme-bg-base)', props), props);
  const cases: [string, Rgb][] = [
    ...['note', 'tip', 'important', 'warning', 'caution'].map((tone): [string, Rgb] => [`--vn-callout-${tone}`, elevated]),
    ['--vn-mention', pill],
    ['--vn-mention-broadcast', pill],
  ];
  for (const [name, ground] of cases) {
    expect(contrast(resolve(`var(${name})`, props), ground), name).toBeGreaterThanOrEqual(4.5);
  }
});
