import { expect, it } from 'vitest';
import { hexRgb, isSafeColor } from './colors';

it.each([
  ['#FFC928', true],
  ['#fff', true],
  ['#11223344', true],
  ['rgba(212, 80, 122, 0.15)', true],
  ['rgb(1 2 3 / 50%)', true],
  ['hsl(120deg 50% 40%)', true],
  ['oklch(0.7 0.1 200)', true],
  ['transparent', true],
  ['#ggg', false],
  ['#12345', false],
  ['red; background: url(x)', false],
  ['url(https://example.org/a.png)', false],
  ['var(--theme-accent)', false],
  ['rgb(1, 2, 3)}body{color:red', false],
  ['expression(alert(1))', false],
  ['', false],
  [42, false],
])('isSafeColor(%j) is %s', (value, safe) => {
  expect(isSafeColor(value)).toBe(safe);
});

it.each([
  ['#AABBCC', '#aabbcc'],
  [' #a1b2c3 ', '#a1b2c3'],
  ['#abc', null],
  ['#aabbccdd', null],
  ['rgb(1, 2, 3)', null],
  ['#aabbcc;color:red', null],
  [42, null],
])('hexRgb(%j) is %j', (value, expected) => {
  expect(hexRgb(value)).toBe(expected);
});
