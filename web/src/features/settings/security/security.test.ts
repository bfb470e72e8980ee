import { beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish } from '../../../i18n/catalogs';
import { authenticatorInput, backupCodeInput, recoveryCodesFile } from './codes';
import { passwordFailureText, passwordFormError } from './password';
import { browserOf, sessionAge, sessionEntry, sessionPage, sortSessions, systemOf } from './sessions';

beforeAll(() => activateEnglish());

const UA = {
  edge: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0',
  chromeLinux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
  android: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
  iphone: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1',
  ipad: 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/604.1',
  mac: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15',
  firefox: 'Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0',
  firefoxIos: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) FxiOS/121.0 Mobile/15E148 Safari/605.1.15',
};

describe('device naming', () => {
  it.each([
    [UA.edge, 'Edge', 'Windows'],
    [UA.chromeLinux, 'Chrome', 'Linux'],
    [UA.android, 'Chrome', 'Android'],
    [UA.iphone, 'Safari', 'iOS'],
    [UA.ipad, 'Safari', 'iOS'],
    [UA.mac, 'Safari', 'macOS'],
    [UA.firefox, 'Firefox', 'Linux'],
    [UA.firefoxIos, 'Firefox', 'iOS'],
    ['curl/8.0', 'curl/8.0', 'curl/8.0'],
    [null, 'Unknown', 'Unknown'],
  ])('%s is %s on %s', (agent, browser, system) => {
    expect([browserOf(agent).name, systemOf(agent).name]).toEqual([browser, system]);
  });
});

const NOW = Date.parse('2026-03-10T12:00:00Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const HOUR = 3_600_000;

describe('session age', () => {
  it.each([
    ['last used a minute ago, started long ago', ago(60_000), ago(40 * 24 * HOUR), 'Active now'],
    ['never used: from its start', '', ago(3 * HOUR), '3 hours ago'],
    ['30 hours', ago(30 * HOUR), ago(30 * HOUR), '1 days ago'],
    ['6.9 days', ago(6.9 * 24 * HOUR), ago(6.9 * 24 * HOUR), '6 days ago'],
    ['both invalid', 'later', 'soon', ''],
    ['invalid use, valid start', 'garbage', ago(2 * HOUR), '2 hours ago'],
  ])('%s', (_name, updatedAt, createdAt, text) => {
    expect(sessionAge({ updatedAt, createdAt }, NOW)).toBe(text);
  });

  it('an older session shows its local date', () => {
    const createdAt = ago(10 * 24 * HOUR);
    expect(sessionAge({ updatedAt: createdAt, createdAt }, NOW)).toBe(new Date(createdAt).toLocaleDateString());
  });
});

describe('session list', () => {
  const raw = (id: string, createdAt: string, extra: Record<string, unknown> = {}) => ({
    sessionId: id,
    createdAt,
    userAgent: UA.firefox,
    ...extra,
  });

  it('builds entries from the answer, the current one first, then the newest', () => {
    const entries = [
      raw('old', ago(5 * HOUR)),
      raw('mine', ago(9 * HOUR), { ipAddress: '10.0.0.2', lastActiveAt: ago(1000) }),
      raw('new', ago(1 * HOUR)),
      { id: '', createdAt: 'x' },
    ]
      .map((r) => sessionEntry(r, 'mine'))
      .filter((e) => e !== null);
    const sorted = sortSessions(entries);
    expect(sorted.map((e) => e.id)).toEqual(['mine', 'new', 'old']);
    expect(sorted[0]).toMatchObject({ isCurrent: true, ip: '10.0.0.2', location: 'Unknown Location' });
    expect(sorted[1]).toMatchObject({ isCurrent: false, ip: 'Unknown IP', updatedAt: sorted[1]!.createdAt });
  });

  it('with 11 sessions the second page shows the 11th alone', () => {
    const entries = Array.from({ length: 11 }, (_, i) => sessionEntry(raw(`s${i}`, ago(i * HOUR)), null)!);
    const second = sessionPage(sortSessions(entries), 2);
    expect([second.entries.map((e) => e.id), second.first, second.last, second.pages]).toEqual([['s10'], 11, 11, 2]);
    expect(sessionPage([], 1)).toMatchObject({ first: 0, last: 0, pages: 1 });
  });
});

describe('password form', () => {
  const fields = (newPassword: string, confirmPassword = newPassword, currentPassword = 'Old pass 1') => ({
    currentPassword,
    newPassword,
    confirmPassword,
  });
  it.each([
    [fields('Abcdefg1', 'Abcdefg1', ''), 'Current password is required'],
    [fields('Abc1'), 'Password must be at least 8 characters long'],
    [fields('abcdefgh'), 'Password must contain at least one uppercase letter'],
    [fields('ABCDEFG1'), 'Password must contain at least one lowercase letter'],
    [fields('Abcdefgh'), 'Password must contain at least one number'],
    [fields('Abcdefg1', 'Abcdefg2'), 'New passwords do not match'],
    [fields('Old pass 1'), 'New password must be different from current password'],
    [fields('Abcdefg1'), null],
  ])('%o: %s', (form, error) => {
    expect(passwordFormError(form)).toBe(error);
  });

  it.each([
    ['INVALID_CURRENT_PASSWORD', 'Wrong', 'Current password is incorrect'],
    [undefined, 'INVALID_CURRENT_PASSWORD', 'Current password is incorrect'],
    ['WEAK_PASSWORD', 'Password must contain at least one number', 'Password must contain at least one number'],
    ['RATE_LIMITED', 'Too many password attempts', 'Too many password attempts'],
    [undefined, undefined, 'Failed to update password. Please try again.'],
  ])('a refusal %s / %s reads %s', (code, message, text) => {
    expect(passwordFailureText(code, message)).toBe(text);
  });
});

describe('code fields', () => {
  it.each([
    ['123 456', '123456'],
    ['12a34b56789', '123456'],
  ])('authenticator %s keeps %s', (typed, kept) => {
    expect(authenticatorInput(typed)).toBe(kept);
  });

  it.each([
    ['ab12cd34 - ef56ab78', 'AB12CD34-EF56AB78'],
    ['AB12CD34-EF56AB789', 'AB12CD34-EF56AB78'],
    ['xyz', ''],
  ])('backup %s shows %s', (typed, kept) => {
    expect(backupCodeInput(typed)).toBe(kept);
  });

  it('writes the recovery file with one code a line and a final line break', () => {
    expect(recoveryCodesFile(['A-1', 'B-2'], new Date('2026-03-10T12:00:00Z'))).toBe(
      'Vornel two-factor recovery codes\nKeep these somewhere safe. Each code works once.\nGenerated: 2026-03-10T12:00:00.000Z\n\nA-1\nB-2\n',
    );
  });
});
