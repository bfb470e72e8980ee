// The shared Lingui instance and the built-in catalogs. English ships in the entry chunk so the
// first render never waits for it; every other locale is its own lazily loaded chunk.
import { i18n, type Messages } from '@lingui/core';
import { createLogger } from '../lib/logger';
import { messages as english } from '../locales/en/messages.po';

const logger = createLogger('i18n');

type CatalogModule = { messages?: Messages };

const lazyCatalogs = import.meta.glob<CatalogModule>(['../locales/*/messages.po', '!../locales/en/messages.po']);

function catalogLoader(locale: string): (() => Promise<CatalogModule>) | undefined {
  if (locale === 'en') return async () => ({ messages: english });
  return lazyCatalogs[`../locales/${locale}/messages.po`];
}

export const BUILT_IN_LOCALES: readonly string[] = [
  'en',
  ...Object.keys(lazyCatalogs).map((path) => path.split('/')[2]!),
].sort();

/** Loads and activates a built-in catalog; anything that fails falls back to English. */
export async function loadLocale(locale: string): Promise<void> {
  try {
    const load = catalogLoader(locale);
    if (!load) throw new Error('no built-in catalog');
    const module = await load();
    if (!module.messages) throw new Error('catalog has no messages');
    i18n.loadAndActivate({ locale, messages: module.messages });
  } catch (error) {
    logger.error(`[i18n] Failed to load locale "${locale}":`, error);
    if (locale !== 'en') await loadLocale('en');
  }
}

/** Boot: English, and an active (empty) English catalog even if loading it failed. */
export async function activateEnglish(): Promise<void> {
  await loadLocale('en');
  if (!i18n.locale) i18n.loadAndActivate({ locale: 'en', messages: {} });
}

export { i18n };
