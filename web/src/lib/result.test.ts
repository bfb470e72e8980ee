import { describe, expect, it } from 'vitest';
import { ApiError } from './api/apiFetch';
import { isRecord, nonEmptyText, text, textList } from './guards';
import { describeError, errorText } from './result';

describe('guards', () => {
  it.each([
    [{}, true],
    [{ a: 1 }, true],
    [[], false],
    [null, false],
    ['x', false],
    [undefined, false],
  ])('isRecord(%j) is %s', (value, expected) => {
    expect(isRecord(value)).toBe(expected);
  });

  it('read texts and lists of texts from unknown values', () => {
    expect([text('a'), text(''), text(3), text(null)]).toEqual(['a', '', '', '']);
    expect([nonEmptyText('a'), nonEmptyText(''), nonEmptyText(3)]).toEqual(['a', undefined, undefined]);
    expect(textList(['a', 1, 'b', null])).toEqual(['a', 'b']);
    expect(textList('a')).toEqual([]);
  });
});

describe('errorText', () => {
  it.each<[string, unknown, string]>([
    ['the answer message first', new ApiError('HTTP 403', 403, { message: 'Missing Permissions', error: 'FORBIDDEN' }), 'Missing Permissions'],
    ['then the answer error code', new ApiError('HTTP 403', 403, { message: '', error: 'FORBIDDEN' }), 'FORBIDDEN'],
    ['then the error message', new ApiError('HTTP 500', 500, 'oops'), 'HTTP 500'],
    ['a plain error', new Error('Network down'), 'Network down'],
    ['an empty message falls back', new Error(''), 'Failed to join server'],
    ['a thrown text falls back', 'boom', 'Failed to join server'],
    ['nothing falls back', undefined, 'Failed to join server'],
  ])('%s', (_case, error, expected) => {
    expect(errorText(error, 'Failed to join server')).toBe(expected);
  });
});

describe('describeError', () => {
  it('reads texts, errors and plain values, and survives values that cannot be written out', () => {
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    expect([describeError('denied'), describeError(new Error('x')), describeError({ code: 1 }), describeError(undefined)]).toEqual([
      'denied',
      'x',
      '{"code":1}',
      'undefined',
    ]);
    expect(describeError(circular)).toBe('[object Object]');
  });
});
