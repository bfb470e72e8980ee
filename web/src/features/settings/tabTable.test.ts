import { describe, expect, it } from 'vitest';
import { firstTab, visibleTabs } from './tabTable';

const ids = (narrow: boolean, inShell: boolean) => visibleTabs(narrow, inShell).map((tab) => tab.id);

describe('settings tabs', () => {
  it('lists the fifteen tabs in order inside the shell', () => {
    expect(ids(false, true)).toEqual([
      'account', 'bot', 'oauth2', 'password', 'sessions', 'notifications', 'dms',
      'audiovideo', 'desktop', 'overlay', 'timezone', 'keybinds', 'themes', 'language',
      'delete-account',
    ]);
  });

  it.each([
    [false, false, ['desktop', 'overlay'], []],
    [true, true, ['keybinds'], ['desktop', 'overlay']],
    [true, false, ['desktop', 'overlay', 'keybinds'], []],
  ])('narrow %s, in shell %s leaves out %j', (narrow, inShell, missing, present) => {
    const shown = ids(narrow, inShell);
    for (const id of missing) expect(shown).not.toContain(id);
    for (const id of present) expect(shown).toContain(id);
  });

  it.each([
    [{ tab: 'audiovideo' }, true, 'audiovideo'],
    [undefined, true, 'account'],
    [{ tab: 'nonsense' }, true, 'account'],
    [{ tab: 'overlay' }, false, 'account'],
    [{ tab: 'overlay' }, true, 'overlay'],
    ['audiovideo', true, 'account'],
  ])('location state %j (shell %s) opens %s', (state, inShell, expected) => {
    expect(firstTab(state, inShell)).toBe(expected);
  });
});
