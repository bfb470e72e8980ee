import { afterEach, describe, expect, it } from 'vitest';
import { config } from './config';
import { STORAGE_KEYS } from './storageKeys';
import { checkExternalLink, classifyLink, closeExternalLink, externalLinkState, trustDomain } from './externalLinks';

const ORIGIN = 'vornel-app://localhost/dashboard';
const WEB = config.webDomain;

afterEach(() => {
  localStorage.clear();
  closeExternalLink();
});

describe('classifyLink', () => {
  it.each([
    // friendly
    ['/servers/a/channels/b', 'open'],
    ['settings/profile', 'open'],
    ['vornel-app://localhost/invite/abc', 'open'],
    ['mailto:someone@example.com', 'open'],
    ['vornel://invite/abc', 'open'],
    [`https://${WEB}/path`, 'open'],
    ['http://localhost:3000/', 'open'],
    ['https://sub.localhost/', 'open'],
    // untrusted web addresses go through the dialog
    ['https://example.com/', 'warn'],
    [`https://${WEB}.evil.test/`, 'warn'],
    ['https://evillocalhost/', 'warn'],
    ['https://localhost.evil.test/', 'warn'],
    ['https://evil.test/?next=localhost', 'warn'],
    [`https://user@evil.test/${WEB}`, 'warn'],
    // Inside the shell a protocol-relative link stays on the app scheme, at another host.
    ['//evil.test/protocol-relative', 'refuse'],
    // hostile schemes and garbage are refused
    ['javascript:alert(1)', 'refuse'],
    [' JaVaScRiPt:alert(1)', 'refuse'],
    ['java\tscript:alert(1)', 'refuse'],
    ['data:text/html,<script>alert(1)</script>', 'refuse'],
    ['file:///etc/passwd', 'refuse'],
    ['vbscript:msgbox', 'refuse'],
    ['blob:https://evil.test/uuid', 'refuse'],
    ['vornel-app://other/x', 'refuse'],
    ['http://[::1', 'refuse'],
  ])('%s -> %s', (url, verdict) => {
    expect(classifyLink(url, ORIGIN)).toBe(verdict);
  });

  it('same-origin paths open in a plain browser origin too', () => {
    expect(classifyLink('/dm/x', 'http://127.0.0.1:5173/')).toBe('open');
    expect(classifyLink('http://127.0.0.1:5173/dm/x', 'http://127.0.0.1:5173/')).toBe('open');
    expect(classifyLink('//evil.test/x', 'https://app.example/')).toBe('warn');
  });
});

describe('checkExternalLink', () => {
  it('opens the dialog for an untrusted host, and a trusted domain then opens without it', () => {
    expect(checkExternalLink('https://Docs.Example.com/a?b=1')).toBe(false);
    expect({ ...externalLinkState }).toEqual({
      isOpen: true,
      url: 'https://docs.example.com/a?b=1',
      domain: 'docs.example.com',
    });
    closeExternalLink();
    trustDomain('Docs.Example.com');
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.trustedDomains)!)).toEqual(['docs.example.com']);
    expect(checkExternalLink('https://docs.example.com/other')).toBe(true);
    expect(checkExternalLink('https://api.docs.example.com/')).toBe(true);
    expect(checkExternalLink('https://example.com/')).toBe(false);
  });

  it('refuses a hostile link without offering the dialog', () => {
    expect(checkExternalLink('javascript:alert(1)')).toBe(false);
    expect(externalLinkState.isOpen).toBe(false);
  });

  it('ignores a stored trust list that is not a list of texts', () => {
    localStorage.setItem(STORAGE_KEYS.trustedDomains, '{"evil.test":true}');
    expect(checkExternalLink('https://evil.test/')).toBe(false);
  });
});
