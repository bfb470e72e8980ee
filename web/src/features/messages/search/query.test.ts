import { describe, expect, it } from 'vitest';
import { dateOf, isSearchable, pageButtons, parseQuery, searchRequest, withoutFilter } from './query';
import { applySuggestion, suggestionsFor } from './suggestions';

// A fixed afternoon in the machine's own time zone: every day rule below is about local days.
const NOW = new Date(2026, 2, 14, 15, 30);
const local = (y: number, m: number, d: number) => new Date(y, m - 1, d).toISOString();

const request = (query: string) => searchRequest(parseQuery(query), 'newest', NOW);

describe('parsing', () => {
  it.each([
    ['hello   world ', 'hello world', []],
    ['from:bob hi', 'hi', [['from', 'bob', false]]],
    ['-from:bob hi', 'hi', [['from', 'bob', true]]],
    ['FROM:bob', '', [['from', 'bob', false]]],
    ['in:"general chat" x', 'x', [['in', 'general chat', false]]],
    ['note:that stays', 'note:that stays', []],
    ['has:image has:link', '', [['has', 'image', false], ['has', 'link', false]]],
  ])('%j', (query, text, filters) => {
    const parsed = parseQuery(query);
    expect(parsed.text).toBe(text);
    expect(parsed.filters.map((f) => [f.key, f.value, f.exclude])).toEqual(filters);
  });
});

describe('request parameters', () => {
  it.each<[string, string, string, [string, string][]]>([
    ['a filter alone searches everything', 'from:bob', '*', [['author_name', 'bob']]],
    ['channel and mentions', 'in:general mentions:ann x', 'x', [['channel_name', 'general'], ['mentions', 'ann']]],
    ['several has are joined', 'has:image has:link', '*', [['has', 'image,link']]],
    ['pinned true', 'pinned:true', '*', [['pinned', 'true']]],
    ['pinned other', 'pinned:yes', '*', [['pinned', 'false']]],
    ['on today is the local day', 'on:today', '*', [['after', local(2026, 3, 14)], ['before', local(2026, 3, 15)]]],
    ['during a written day', 'during:2026-01-31', '*', [['after', local(2026, 1, 31)], ['before', local(2026, 2, 1)]]],
    ['before a day is its local midnight', 'before:2026-03-01', '*', [['before', local(2026, 3, 1)]]],
    ['after yesterday', 'after:yesterday', '*', [['after', local(2026, 3, 13)]]],
    ['after now', 'after:now', '*', [['after', NOW.toISOString()]]],
    ['an unreadable date goes as written', 'before:soon', '*', [['before', 'soon']]],
    ['an excluded filter is never an inclusion', '-from:bob -has:link hi', 'hi', []],
  ])('%s', (_, query, q, params) => {
    const sent = request(query);
    expect(sent.q).toBe(q);
    expect(sent.params).toEqual(params);
  });

  it.each([
    ['sort:oldest', 'oldest'],
    ['sort:relevant', 'relevant'],
    ['sort:random', 'newest'],
  ])('%s sorts %s', (query, sort) => {
    expect(request(query).sort).toBe(sort);
  });

  it.each([
    ['a', false],
    ['ab', true],
    ['from:x', true],
    ['   ', false],
  ])('%j searchable: %s', (query, expected) => {
    expect(isSearchable(parseQuery(query))).toBe(expected);
  });

  it('a day that does not exist is no date', () => {
    expect(dateOf('2026-02-30', NOW)).toBeNull();
  });

  it('removing a chip deletes its text only', () => {
    const parsed = parseQuery('hi from:bob there');
    expect(withoutFilter('hi from:bob there', parsed.filters[0]!)).toBe('hi there');
  });
});

describe('page buttons', () => {
  it.each<[number, number, (number | string)[]]>([
    [10, 20, [1, '...', 9, 10, 11, '...', 20]],
    [1, 7, [1, 2, 3, 4, 5, 6, 7]],
    [1, 20, [1, 2, '...', 20]],
    [3, 20, [1, 2, 3, 4, '...', 20]],
    [20, 20, [1, '...', 19, 20]],
    [18, 20, [1, '...', 17, 18, 19, 20]],
  ])('page %i of %i', (current, last, expected) => {
    expect(pageButtons(current, last)).toEqual(expected);
  });
});

describe('suggestions', () => {
  it.each<[string, string | null, string[]]>([
    ['', 'all-filters', ['from:', 'mentions:', 'has:', 'before:', 'after:', 'on:', 'in:', 'pinned:true']],
    ['hello m', 'filters', ['mentions:']],
    ['has:i', 'content', ['image']],
    ['x on:', 'date', ['today', 'yesterday', '']],
    ['during:y', 'date', ['yesterday', '']],
    ['hello', null, []],
  ])('%j', (query, group, inserts) => {
    const found = suggestionsFor(query, false);
    expect(found?.group ?? null).toBe(group);
    expect(found?.entries.map((entry) => entry.insert ?? '') ?? []).toEqual(inserts);
  });

  it('applying replaces the typed tail; a content type adds a space', () => {
    const filters = suggestionsFor('hello fr', false)!;
    expect(applySuggestion('hello fr', filters, filters.entries[0]!)).toBe('hello from:');
    const content = suggestionsFor('has:im', false)!;
    expect(applySuggestion('has:im', content, content.entries[0]!)).toBe('has:image ');
  });

  it('none while results are shown', () => {
    expect(suggestionsFor('', true)).toBeNull();
  });
});
