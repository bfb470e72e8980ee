import { describe, expect, it } from 'vitest';
import { replaceFirst, replaceWhere } from './lists';

describe('replaceWhere', () => {
  const list = [{ id: 'a', n: 1 }, { id: 'b', n: 2 }, { id: 'a', n: 3 }];

  it('changes every match in a copy and leaves the rest and the original alone', () => {
    const next = replaceWhere(list, (e) => e.id === 'a', (e) => ({ ...e, n: e.n * 10 }));
    expect(next).toEqual([{ id: 'a', n: 10 }, { id: 'b', n: 2 }, { id: 'a', n: 30 }]);
    expect(next[1]).toBe(list[1]);
    expect(list[0]).toEqual({ id: 'a', n: 1 });
  });

  it('gives the same list back when nothing matches', () => {
    expect(replaceWhere(list, (e) => e.id === 'z', (e) => e)).toBe(list);
  });
});

describe('replaceFirst', () => {
  it('changes only the first match, and gives the same list back without one', () => {
    const list = [{ id: 'a', n: 1 }, { id: 'a', n: 2 }];
    expect(replaceFirst(list, (e) => e.id === 'a', (e) => ({ ...e, n: 0 }))).toEqual([{ id: 'a', n: 0 }, { id: 'a', n: 2 }]);
    expect(replaceFirst(list, (e) => e.id === 'b', (e) => e)).toBe(list);
  });
});
