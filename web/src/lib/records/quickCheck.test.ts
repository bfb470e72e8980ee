import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import { boundsViolation } from './bounds';
import { compile } from './quickCheck';
import { idMap, open, withSomeId } from './schemas';
import { checkRecord } from './validate';

const shape = open({
  id: z.string().min(1).max(4),
  count: z.number().int().nonnegative().min(-5).lt(10).optional(),
  ratio: z.number().finite().nullable().optional(),
  kind: z.enum(['a', 'b']).optional(),
  tags: z.array(z.string()).max(2).optional(),
  item: z
    .discriminatedUnion('type', [open({ type: z.literal('x'), x: z.boolean() }), open({ type: z.literal('y') })])
    .optional(),
  scores: z.record(z.number()).optional(),
  note: z.string().nullable().optional(),
}).refine((value) => value.id !== 'none', { message: 'no id' });

const cases: [string, unknown][] = [
  ['a plain record', { id: 'ab', count: 2, ratio: 0.5, kind: 'a', tags: ['t'], item: { type: 'x', x: true }, scores: { s: 1 } }],
  ['unknown fields', { id: 'ab', extra: { deep: [1] } }],
  ['no id among few fields', { count: 2, extra: 1 }],
  ['nothing at all', {}],
  ['a wrong field among few', { id: 'a', kind: 'c', extra: 1 }],
  ['an empty id', { id: '' }],
  ['a long id', { id: 'abcde' }],
  ['a refused id', { id: 'none' }],
  ['a fraction as count', { id: 'a', count: 1.5 }],
  ['a negative count', { id: 'a', count: -1 }],
  ['a count at the open bound', { id: 'a', count: 10 }],
  ['a count below it', { id: 'a', count: 9 }],
  ['NaN', { id: 'a', ratio: NaN }],
  ['Infinity', { id: 'a', ratio: Infinity }],
  ['null where allowed', { id: 'a', ratio: null }],
  ['another enum value', { id: 'a', kind: 'c' }],
  ['too many tags', { id: 'a', tags: ['1', '2', '3'] }],
  ['a hole in the tags', { id: 'a', tags: [, 'b'] }],
  ['an unknown union tag', { id: 'a', item: { type: 'z' } }],
  ['a wrong union field', { id: 'a', item: { type: 'x', x: 'yes' } }],
  ['a score as text', { id: 'a', scores: { s: '1' } }],
  ['an own __proto__ key', JSON.parse('{"id":"a","__proto__":{"polluted":true}}')],
  ['a Map', new Map([['id', 'a']])],
  ['a list', [{ id: 'a' }]],
  ['null', null],
];

const nested = (levels: number): unknown => (levels === 0 ? 'leaf' : { down: nested(levels - 1) });

// Values the schema alone would take, but the bounds refuse.
const beyondBounds: [string, unknown][] = [
  ['an unknown field nested too deep', { id: 'a', extra: nested(30) }],
  ['a known field nested too deep', { id: 'a', item: { type: 'y', extra: nested(30) } }],
  ['a long text in an unknown field', { id: 'a', extra: 'x'.repeat(100_001) }],
  ['a long text in a known field', { id: 'a', note: 'x'.repeat(100_001) }],
  ['a score that is not finite', { id: 'a', scores: { s: Infinity } }],
  ['too many scores', { id: 'a', scores: Object.fromEntries(Array.from({ length: 50_001 }, (_, i) => [`k${i}`, i])) }],
  ['too many values in all', { id: 'a', extra: Array.from({ length: 21 }, () => new Array(50_000).fill(0)) }],
  ['a function in an unknown field', { id: 'a', extra: () => 1 }],
];

describe('compile', () => {
  it.each(cases)('says yes only where the schema keeps %s unchanged', (_name, value) => {
    const parsed = shape.safeParse(value);
    const quick = compile(shape)!;
    if (quick(value)) {
      expect(parsed.success).toBe(true);
      expect(parsed.data).toEqual(value);
    }
    if (parsed.success && !Object.hasOwn(value as object, '__proto__')) expect(quick(value)).toBe(true);
  });

  it.each(beyondBounds)('keeps the bounds as it walks: %s', (_name, value) => {
    const reason = boundsViolation(value);
    expect(reason).not.toBeNull();
    expect(compile(shape)!(value)).toBe(false);
    expect(checkRecord(shape, value)).toEqual({ ok: false, reason });
  });

  it('takes a value at the bounds', () => {
    const value = { id: 'a', note: 'x'.repeat(100_000), extra: nested(22), scores: { s: Number.MAX_VALUE } };
    expect(boundsViolation(value)).toBeNull();
    expect(compile(shape)!(value)).toBe(true);
  });

  it('reads a field as the schema does whichever order the keys come in', () => {
    const quick = compile(shape)!;
    for (const value of [{ id: 'a', kind: 'a' }, { kind: 'a', id: 'a' }, { kind: 'a' }, { id: 'a', kind: 'c' }, { id: 'a', kind: 'a' }]) {
      expect(quick(value)).toBe(shape.safeParse(value).success);
    }
  });

  it('reads a field the prototype also answers as the schema does', () => {
    const named = open({ id: z.string(), toString: z.string().optional() });
    for (const value of [{ id: 'a' }, { id: 'a', toString: 'x' }]) {
      expect(compile(named)!(value)).toBe(named.safeParse(value).success);
    }
  });

  it('asks for one of the ids as the schema does', () => {
    const keyed = withSomeId(open({ id: z.string().optional(), userId: z.string().optional() }), ['id', 'userId']);
    const values = [{ id: 'a' }, { userId: 'b' }, { id: '', userId: 'b' }, { userId: 'b', id: '' }, { id: '' }, { id: undefined }, {}, { other: 'a' }];
    for (const value of values) expect(compile(keyed)!(value)).toBe(keyed.safeParse(value).success);
    // An id the shape does not name is read where the record carries it.
    const unnamed = withSomeId(open({ name: z.string().optional() }), ['ref']);
    for (const value of [{ ref: 'r' }, { name: 'n', ref: 'r' }, { ref: '' }, { ref: 1 }, { name: 'n' }]) {
      expect(compile(unnamed)!(value)).toBe(unnamed.safeParse(value).success);
    }
  });

  it('answers nothing for a schema that changes what it accepts', () => {
    expect(compile(z.object({ id: z.string() }))).toBeNull();
    expect(compile(z.coerce.number())).toBeNull();
    expect(compile(open({ at: z.string().default('now') }))).toBeNull();
  });
});

describe('an id map', () => {
  const schema = open({ ids: idMap(z.number()) });
  const text = '{"ids":{"constructor":1,"a":2}}';

  it('comes out as the schema makes it: the same entries without a prototype', () => {
    const value = JSON.parse(text);
    expect(compile(schema)!(value)).toBe(true);
    expect(Object.getPrototypeOf(value.ids)).toBeNull();
    const parsed = schema.parse(JSON.parse(text));
    expect({ ...value.ids }).toEqual({ ...parsed.ids });
  });

  it('is refused by the walk where the schema refuses it', () => {
    for (const ids of [{ a: 'x' }, { '': 1 }, [1]]) {
      expect(compile(schema)!({ ids })).toBe(false);
      expect(schema.safeParse({ ids }).success).toBe(false);
    }
  });
});
