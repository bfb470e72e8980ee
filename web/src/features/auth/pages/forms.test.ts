import { beforeAll, describe, expect, test } from 'vitest';
import { activateEnglish, loadLocale } from '../../../i18n/catalogs';
import { emailRefusal, filterCode, isCodeValid, loginProblems, passwordHint, safeReturnPath } from './forms';

beforeAll(activateEnglish);

const ORIGIN = 'vornel-app://localhost';

describe('sign-in fields', () => {
  test.each([
    ['', '', { email: 'Email is required', password: 'Password is required' }],
    ['ana@example.test', 'x', {}],
    ['ana', 'x', { email: 'Invalid email address' }],
    ['.ana@example.test', 'x', { email: 'Invalid email address' }],
    ['an..a@example.test', 'x', { email: 'Invalid email address' }],
    ['ana@example.t', 'x', { email: 'Invalid email address' }],
    ["o'neil+tag@mail.example.test", '', { password: 'Password is required' }],
  ])('%j / %j', (email, password, problems) => expect(loginProblems({ email, password })).toEqual(problems));
});

describe('second-factor code', () => {
  test.each([
    ['123456', true],
    ['12345', false],
    [' 123456 ', true],
    ['0123abcd4567ef89', true],
    ['0123ABCD-4567EF89', true],
    ['0123ABCD--4567EF89', false],
    ['0123ABCD-4567EF8', false],
  ])('%j valid: %s', (code, valid) => expect(isCodeValid(code)).toBe(valid));

  test.each([
    ['12a34-5678', false, '123456'],
    ['0123abcd-4567ef89zz', true, '0123ABCD-4567EF89'],
    ['ghij', true, ''],
  ])('%j filtered (backup %s) to %j', (input, backup, kept) =>
    expect(filterCode(input, backup)).toBe(kept));
});

test.each([
  ['', 'At least 8 characters'],
  ['1234567', '1 more character needed'],
  ['12345', '3 more characters needed'],
  ['12345678', 'Strong enough'],
])('password hint of %j', (password, hint) => expect(passwordHint(password)).toBe(hint));

// Untranslated texts show in English, with the English forms, whatever the locale's own plural rules.
test.each(['ar', 'pl', 'ru', 'uk'])('the missing-characters count in %s', async (locale) => {
  await loadLocale(locale);
  expect(['1234567', '123456', '1234', '1'].map(passwordHint)).toEqual([
    '1 more character needed',
    '2 more characters needed',
    '4 more characters needed',
    '7 more characters needed',
  ]);
  await activateEnglish();
});

test.each([
  ['', 'Email is required'],
  ['ana+news@example.com', 'Email addresses with "+" are not allowed'],
  ['Ana@Mailinator.com ', 'Disposable or temporary emails are not allowed'],
  ['ana@sub.mailinator.com', 'Disposable or temporary emails are not allowed'],
  ['ana@example.com', null],
])('e-mail %j refused with %j', async (email, reason) =>
  expect(await emailRefusal(email)).toBe(reason));

describe('return path', () => {
  test.each([
    ['/oauth2/authorize?client_id=a', '/oauth2/authorize?client_id=a'],
    ['/', '/'],
    ['//evil.example/x', null],
    ['/\\evil.example', null],
    ['https://evil.example/', null],
    [`${ORIGIN}/dashboard`, null],
    ['javascript:alert(1)', null],
    ['', null],
    [null, null],
  ])('%j gives %j', (value, path) => expect(safeReturnPath(value, ORIGIN)).toBe(path));

  test('works on an http origin too', () =>
    expect(safeReturnPath('/a?b=1#c', 'http://127.0.0.1:5173')).toBe('/a?b=1#c'));
});
