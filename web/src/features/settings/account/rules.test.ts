import { describe, expect, it } from 'vitest';
import {
  asJpegName,
  checkPicture,
  emailChangeFailure,
  emailVerifiedOf,
  EMPTY_FORM,
  mergedFields,
  profileColor,
  profileUpdateBody,
  resizedSize,
  usableLinks,
  withBirthdayPart,
} from './rules';

const KIB = 1024;
const MIB = 1024 * KIB;

describe('birthday selects', () => {
  it.each([
    ['', 'month', '04', '0000-04-01'],
    ['0000-04-01', 'day', '09', '0000-04-09'],
    ['0000-04-09', 'year', '1990', '1990-04-09'],
    ['1990-04-09', 'year', '', '0000-04-09'],
    ['1990-04-09', 'month', '', ''],
    ['', 'day', '15', '0000-01-15'],
  ] as const)('%j with %s = %j gives %j', (birthday, part, value, expected) => {
    expect(withBirthdayPart(birthday, part, value)).toBe(expected);
  });
});

describe('pictures', () => {
  it.each([
    [{ type: 'text/plain', size: 10 }, 2 * MIB, 'not-image'],
    [{ type: 'image/png', size: 2.5 * MIB }, 2 * MIB, 'too-large'],
    [{ type: 'image/png', size: 2 * MIB }, 2 * MIB, null],
  ])('%j against %d bytes: %s', (file, max, expected) => {
    expect(checkPicture(file, max)).toBe(expected);
  });

  it.each([
    ['avatar', 600 * KIB, 800, 800, { width: 256, height: 256 }],
    ['avatar', 600 * KIB, 1000, 500, { width: 256, height: 128 }],
    ['avatar', 400 * KIB, 800, 800, null],
    ['banner', 900 * KIB, 1500, 500, null],
    ['banner', 1.5 * MIB, 1500, 500, { width: 900, height: 300 }],
  ] as const)('%s of %d bytes at %dx%d is redrawn at %j', (target, bytes, width, height, expected) => {
    expect(resizedSize(target, bytes, width, height)).toEqual(expected);
  });

  it('names the redrawn file .jpg', () => {
    expect(asJpegName('cropped-avatar.png')).toBe('cropped-avatar.jpg');
    expect(asJpegName('picture')).toBe('picture.jpg');
  });
});

describe('colours and links', () => {
  it.each([
    ['#ff00aa', '#ff00aa'],
    ['#FFF', null],
    ['red', null],
    ['#123456; background: url(x)', null],
    ['', null],
  ])('profile colour %j is used as %j', (value, expected) => {
    expect(profileColor(value)).toBe(expected);
  });

  it('keeps only links with an http(s) address', () => {
    const links = [
      { platform: 'github', url: 'https://example.com/me', displayName: '' },
      { platform: 'custom', url: '   ', displayName: 'blank' },
      { platform: 'custom', url: 'javascript:alert(1)', displayName: 'script' },
      { platform: 'custom', url: 'ftp://example.com', displayName: 'ftp' },
    ];
    expect(usableLinks(links)).toEqual([{ platform: 'github', url: 'https://example.com/me', displayName: '' }]);
  });
});

describe('saving', () => {
  const form = { ...EMPTY_FORM, name: 'Ana', username: 'ana', email: 'new@example.com', pronouns: '' };

  it('sends empty pronouns as text, an empty birthday and colours as null, never the e-mail', () => {
    const body = profileUpdateBody(form, [{ platform: 'custom', url: '', displayName: 'x' }]);
    expect(body).toMatchObject({ pronouns: '', birthday: null, primaryColor: null, secondaryColor: null, profileEffectUrl: null, email: '', socialLinks: [] });
  });

  it('merges the e-mail into the signed-in user only when it did not change', () => {
    expect(mergedFields(form, [], false)).not.toHaveProperty('email');
    expect(mergedFields(form, [], false)).toMatchObject({ name: 'Ana' });
    expect(mergedFields(form, [], true)).toMatchObject({ email: 'new@example.com' });
  });
});

describe('e-mail confirmation and change', () => {
  it.each([
    [{ emailVerified: true }, true],
    [{ email_verified: true }, true],
    [{ user: { emailVerified: true } }, true],
    [{ emailVerified: false, user: { emailVerified: true } }, false],
    [{}, false],
    [null, false],
  ])('verified flag of %j is %s', (answer, expected) => {
    expect(emailVerifiedOf(answer)).toBe(expected);
  });

  it.each([
    ['Current password is incorrect', 'INVALID_CURRENT_PASSWORD', { kind: 'password' }],
    ['Wrong password', null, { kind: 'password' }],
    ['An account with that email already exists', 'EMAIL_EXISTS', { kind: 'email', detail: 'An account with that email already exists' }],
    ['', 'EMAIL_EXISTS', { kind: 'email', detail: null }],
    ['HTTP 500', null, { kind: 'other' }],
  ])('%j (%s) reads as %j', (message, code, expected) => {
    expect(emailChangeFailure(message, code)).toEqual(expected);
  });
});
