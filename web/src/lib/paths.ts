// Ids from outside (routes, deep links, drag data, server answers) are inserted into REST paths
// only through pathSegment, so an id can never add a segment or climb out of its path.

const SAFE_ID = /^[a-zA-Z0-9_-]{1,64}$/;

/** True for ids that routes, deep links and drag data may carry. */
export function isSafeId(value: unknown): value is string {
  return typeof value === 'string' && SAFE_ID.test(value);
}

// URL parsing treats these as "." and ".." even when percent-encoded, so no encoding keeps them
// a plain segment.
const DOT_SEGMENT = /^(?:\.|%2e){1,2}$/i;

/** Encodes one path segment; refuses values that would change which path is addressed. */
export function pathSegment(value: string | number): string {
  const text = String(value);
  if (text === '' || DOT_SEGMENT.test(text)) {
    throw new TypeError(`Not a usable path segment: "${text}"`);
  }
  return encodeURIComponent(text);
}
