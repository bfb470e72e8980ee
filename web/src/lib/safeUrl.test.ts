import { describe, expect, it } from 'vitest';
import { safeUrl } from './safeUrl';

describe('safeUrl', () => {
  it.each([
    ['https://example.org/a b', {}, 'https://example.org/a%20b'],
    ['  http://127.0.0.1:8787/x ', {}, 'http://127.0.0.1:8787/x'],
    ['HTTPS://Example.ORG', {}, 'https://example.org/'],
    ['mailto:someone@example.org', { allowMailto: true }, 'mailto:someone@example.org'],
    ['mailto:someone@example.org', {}, null],
    ['javascript:alert(1)', { allowMailto: true }, null],
    ['JaVaScRiPt:alert(1)', {}, null],
    ['data:text/html,<b>x</b>', {}, null],
    ['vornel://invite/abc', {}, null],
    ['/relative/path', {}, null],
    ['//example.org/x', {}, null],
    ['http://', {}, null],
    ['not a url', {}, null],
  ])('%s (%j) → %s', (value, options, expected) => {
    expect(safeUrl(value, options)).toBe(expected);
  });
});
