import { beforeEach, describe, expect, it } from 'vitest';
import { insertAt, moveWithin, orderedServers, pinsAfterListChange, splitRail } from './rail';
import { moveRailServer, orderKey, pinServer, pinsKey, railServersChanged, railSessionReady, railSplit, railState, resetRail, unpinServer } from './railStore';

const FIVE = ['s1', 's2', 's3', 's4', 's5'];

describe('rail rules', () => {
  it.each([
    { ids: FIVE, order: [], expected: FIVE },
    { ids: FIVE, order: ['s3', 'gone', 's1'], expected: ['s3', 's1', 's2', 's4', 's5'] },
    { ids: ['a', 'b'], order: ['b', 'b', 'a'], expected: ['b', 'a'] },
  ])('orders stored ids first, then the rest in store order: $order', ({ ids, order, expected }) => {
    expect(orderedServers(ids, order)).toEqual(expected);
  });

  it('shows the first four without pins, the pinned in pin order with them', () => {
    expect(splitRail(FIVE, [])).toEqual({ rail: ['s1', 's2', 's3', 's4'], drawer: ['s5'] });
    expect(splitRail(FIVE, ['s5', 'gone', 's2'])).toEqual({ rail: ['s5', 's2'], drawer: ['s1', 's3', 's4'] });
  });

  it('puts a sixth server first and the five known ones on the rail after it', () => {
    const pins = pinsAfterListChange(FIVE, [...FIVE, 's6'], [], ['s2']);
    expect(pins).toEqual(['s6', 's2', 's1', 's3', 's4', 's5']);
    expect(splitRail([...FIVE, 's6'], pins)).toEqual({ rail: pins, drawer: [] });
  });

  it('adds new servers before existing pins and leaves the pins alone when none are new', () => {
    expect(pinsAfterListChange(['a'], ['a', 'b'], ['a'], [])).toEqual(['b', 'a']);
    expect(pinsAfterListChange(['a', 'b'], ['a'], ['a'], [])).toEqual(['a']);
  });

  it.each([
    { rail: ['1', '2', '3'], id: '3', to: 0, expected: ['3', '1', '2'] },
    { rail: ['1', '2', '3'], id: '1', to: 2, expected: ['2', '1', '3'] },
    { rail: ['1', '2', '3'], id: '1', to: 3, expected: ['2', '3', '1'] },
    { rail: ['1', '2', '3'], id: '2', to: 2, expected: ['1', '2', '3'] },
  ])('moves $id to gap $to', ({ rail, id, to, expected }) => {
    expect(moveWithin(rail, id, to)).toEqual(expected);
  });

  it('inserts a drawer server at a gap', () => {
    expect(insertAt(['1', '2'], '9', 1)).toEqual(['1', '9', '2']);
    expect(insertAt([], '9', 4)).toEqual(['9']);
  });
});

describe('rail store', () => {
  beforeEach(() => {
    localStorage.clear();
    resetRail();
  });

  it('takes the first hydrated list as the baseline: a returning user gets the first four', () => {
    railServersChanged(FIVE);
    expect(railState.pins).toEqual([]);
    railSessionReady('u1', FIVE);
    expect(railState.pins).toEqual([]);
    expect(railSplit(FIVE, railState.pins, railState.order).rail).toEqual(['s1', 's2', 's3', 's4']);
    railServersChanged([...FIVE, 's6']);
    expect(railState.pins).toEqual(['s6', ...FIVE]);
    expect(JSON.parse(localStorage.getItem(pinsKey('u1'))!)).toEqual(railState.pins);
  });

  it('moving the third rail server to the front stores that order with the drawer after it', () => {
    railSessionReady('u1', FIVE);
    moveRailServer(FIVE, 's3', 0);
    expect(railState.pins).toEqual(['s3', 's1', 's2', 's4']);
    expect(JSON.parse(localStorage.getItem(orderKey('u1'))!)).toEqual(['s3', 's1', 's2', 's4', 's5']);
  });

  it('pins and unpins, and keeps each user apart', () => {
    railSessionReady('u1', FIVE);
    pinServer(FIVE, 's5');
    expect(railSplit(FIVE, railState.pins, railState.order)).toEqual({ rail: ['s5', 's1', 's2', 's3', 's4'], drawer: [] });
    unpinServer(FIVE, 's2');
    expect(railState.pins).toEqual(['s5', 's1', 's3', 's4']);
    resetRail();
    railSessionReady('u2', FIVE);
    expect(railState.pins).toEqual([]);
    resetRail();
    railSessionReady('u1', FIVE);
    expect(railState.pins).toEqual(['s5', 's1', 's3', 's4']);
  });

  it('treats unreadable stored pins as none', () => {
    localStorage.setItem(pinsKey('u1'), '{"not":"a list"}');
    railSessionReady('u1', FIVE);
    expect(railState.pins).toEqual([]);
  });
});
