// Checks for CSS values that come from users (themes, colours of roles and profiles). A value is
// written into a style property only when it is one plain colour: no url(), no var(), no second
// declaration smuggled in through ";" or "}".

const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const NUMBER = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:%|deg|turn|rad)?`;
const FUNCTIONAL = new RegExp(
  String.raw`^(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(\s*${NUMBER}(?:\s*[,\s]\s*${NUMBER}){2}(?:\s*[,/]\s*${NUMBER})?\s*\)$`,
  'i',
);
const KEYWORDS = new Set(['transparent', 'white', 'black', 'currentcolor']);

/** True for a hex colour, an rgb()/hsl()-style colour of plain numbers, or a basic keyword. */
export function isSafeColor(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const text = value.trim();
  if (text.length === 0 || text.length > 64) return false;
  return HEX.test(text) || FUNCTIONAL.test(text) || KEYWORDS.has(text.toLowerCase());
}


const HEX_RGB = /^#[0-9a-f]{6}$/i;

/** The colour as lower-case "#rrggbb" when it is exactly that form; null otherwise. */
export function hexRgb(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  return HEX_RGB.test(text) ? text.toLowerCase() : null;
}
