import { defineConfig } from '@lingui/cli';
import { formatter } from '@lingui/format-po';

// English is the source; the other catalogs show English until a text is translated.
export const LOCALES = [
  'ar', 'bn', 'de', 'en', 'es', 'fr', 'hi', 'id', 'it', 'ja',
  'ko', 'nl', 'pl', 'pt-BR', 'ru', 'th', 'tr', 'uk', 'vi', 'zh-CN',
];

export default defineConfig({
  sourceLocale: 'en',
  locales: LOCALES,
  fallbackLocales: { default: 'en' },
  // File names only: line numbers would make every unrelated edit a catalog change.
  format: formatter({ lineNumbers: false }),
  catalogs: [
    {
      path: '<rootDir>/src/locales/{locale}/messages',
      include: ['<rootDir>/src'],
      exclude: ['**/node_modules/**', '**/*.test.*', '**/testing/**'],
    },
  ],
});
