import { describe, expect, it } from 'vitest';
import { activateEnglish, BUILT_IN_LOCALES, i18n, loadLocale } from './catalogs';

describe('catalog loader', () => {
  it('carries the 20 built-in locales', () => {
    expect(BUILT_IN_LOCALES).toEqual([
      'ar', 'bn', 'de', 'en', 'es', 'fr', 'hi', 'id', 'it', 'ja',
      'ko', 'nl', 'pl', 'pt-BR', 'ru', 'th', 'tr', 'uk', 'vi', 'zh-CN',
    ]);
  });

  it('activates English at boot with its texts under 6-character ids', async () => {
    await activateEnglish();
    expect(i18n.locale).toBe('en');
    const ids = Object.keys(i18n.messages);
    expect(ids.length).toBeGreaterThan(0);
    expect(ids.every((id) => id.length === 6)).toBe(true);
    expect(i18n._({ id: Object.keys(i18n.messages)[0]! })).not.toBe('');
  });

  it('loads a built-in locale lazily; untranslated texts show in English', async () => {
    await activateEnglish();
    const english = Object.fromEntries(Object.keys(i18n.messages).map((id) => [id, i18n._(id)]));
    await loadLocale('es');
    expect(i18n.locale).toBe('es');
    expect(Object.fromEntries(Object.keys(english).map((id) => [id, i18n._(id)]))).toEqual(english);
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
