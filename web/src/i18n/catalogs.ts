// The shared Lingui instance and the built-in catalogs. English, the source language, needs no
// catalog: the build keeps each text's compiled English form beside its id (tools/linguiMacro.ts),
// so the start page carries only the texts its own chunks show. Every other locale is its own
// lazily loaded chunk.
import { i18n, type Messages } from '@lingui/core';
import { createLogger } from '../lib/logger';

const logger = createLogger('i18n');

type CatalogModule = { messages?: Messages };

const lazyCatalogs = import.meta.glob<CatalogModule>(['../locales/*/messages.po', '!../locales/en/messages.po']);

function catalogLoader(locale: string): (() => Promise<CatalogModule>) | undefined {
  if (locale === 'en') return async () => ({ messages: {} });
  return lazyCatalogs[`../locales/${locale}/messages.po`];
}

export const BUILT_IN_LOCALES: readonly string[] = [
  'en',
  ...Object.keys(lazyCatalogs).map((path) => path.split('/')[2]!),
].sort();

// Languages written right to left, by their base subtag.
const RIGHT_TO_LEFT = new Set(['ar', 'ckb', 'dv', 'fa', 'he', 'ps', 'sd', 'ug', 'ur', 'yi']);

function textDirection(locale: string): 'rtl' | 'ltr' {
  return RIGHT_TO_LEFT.has(locale.split('-')[0]!.toLowerCase()) ? 'rtl' : 'ltr';
}

/** Activates a catalog; the document's language and writing direction follow it. */
export function activateCatalog(locale: string, messages: Messages): void {
  i18n.loadAndActivate({ locale, messages });
  const root = document.documentElement;
  root.lang = locale;
  root.dir = textDirection(locale);
}

/** Loads and activates a built-in catalog; anything that fails falls back to English. */
export async function loadLocale(locale: string): Promise<void> {
  try {
    const load = catalogLoader(locale);
    if (!load) throw new Error('no built-in catalog');
    const module = await load();
    if (!module.messages) throw new Error('catalog has no messages');
    activateCatalog(locale, module.messages);
  } catch (error) {
    logger.error(`[i18n] Failed to load locale "${locale}":`, error);
    if (locale !== 'en') await loadLocale('en');
  }
}

/** Boot: English, whose texts come with the code, so activating it cannot fail. */
export async function activateEnglish(): Promise<void> {
  await loadLocale('en');
}

export { i18n };
