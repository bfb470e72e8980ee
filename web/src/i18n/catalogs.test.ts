import { setupI18n } from '@lingui/core';
import { msg, plural } from '@lingui/core/macro';
import { describe, expect, it } from 'vitest';
import { messages as englishCatalog } from '../locales/en/messages.po';
import { activateEnglish, BUILT_IN_LOCALES, i18n, loadLocale } from './catalogs';

describe('catalog loader', () => {
  it('carries the 20 built-in locales', () => {
    expect(BUILT_IN_LOCALES).toEqual([
      'ar', 'bn', 'de', 'en', 'es', 'fr', 'hi', 'id', 'it', 'ja',
      'ko', 'nl', 'pl', 'pt-BR', 'ru', 'th', 'tr', 'uk', 'vi', 'zh-CN',
    ]);
  });

  it('activates English at boot without a catalog: each text brings its English form', async () => {
    await loadLocale('es');
    await activateEnglish();
    expect(i18n.locale).toBe('en');
    expect(i18n.messages).toEqual({});
    const name = 'Ana';
    const count = 2;
    expect(i18n._(msg`Signed in as ${name}`)).toBe('Signed in as Ana');
    expect(plural(count, { one: '# server', other: '# servers' })).toBe('2 servers');
  });

  it('loads a built-in locale lazily; untranslated texts show in English', async () => {
    const english = setupI18n({ locale: 'en', messages: { en: englishCatalog } });
    const ids = Object.keys(englishCatalog);
    expect(ids.length).toBeGreaterThan(0);
    expect(ids.every((id) => id.length === 6)).toBe(true);
    await loadLocale('es');
    expect(i18n.locale).toBe('es');
    expect(Object.fromEntries(ids.map((id) => [id, i18n._(id)]))).toEqual(
      Object.fromEntries(ids.map((id) => [id, english._(id)])),
    );
  });

  it.each([
    ['ar', 'rtl'],
    ['ru', 'ltr'],
    ['pt-BR', 'ltr'],
    ['en', 'ltr'],
  ])('sets <html lang> and dir for %s', async (locale, dir) => {
    await loadLocale(locale);
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual([locale, dir]);
  });

  it('falls back to English for a locale without a built-in catalog', async () => {
    await loadLocale('es');
    await loadLocale('ar');
    await loadLocale('pt-PT');
    expect(i18n.locale).toBe('en');
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(['en', 'ltr']);
  });
});
