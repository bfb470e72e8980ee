import { describe, expect, it } from 'vitest';
import { isSafeId, pathSegment } from './paths';

describe('pathSegment', () => {
  it.each([
    ['../x', '..%2Fx'],
    ['a/b', 'a%2Fb'],
    ['%2F', '%252F'],
    ['a?b#c', 'a%3Fb%23c'],
    ['👍', '%F0%9F%91%8D'],
    ['...', '...'],
    ['65f1c2a9e4b0d3a1f2c3d4e5', '65f1c2a9e4b0d3a1f2c3d4e5'],
  ])('%s becomes %s', (id, segment) => {
    expect(pathSegment(id)).toBe(segment);
  });

  it.each(['', '.', '..', '%2e', '.%2E', '%2e%2e'])(
    'refuses "%s", which would change the path',
    (id) => {
      expect(() => pathSegment(id)).toThrow(TypeError);
    },
  );
});

describe('isSafeId', () => {
  it.each([
    ['65f1c2a9e4b0d3a1f2c3d4e5', true],
    ['user_name-1', true],
    ['a'.repeat(64), true],
    ['a'.repeat(65), false],
    ['', false],
    ['../x', false],
    ['a/b', false],
    ['%2F', false],
    ['a b', false],
    [42, false],
    [null, false],
  ])('%j → %s', (value, safe) => {
    expect(isSafeId(value)).toBe(safe);
  });
});
