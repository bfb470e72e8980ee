// What onboarding needs from the language-pack and theme modules; compose() hands them over.
import { definePort } from '../../lib/port';

export interface LanguagePack {
  id: string;
  name: string;
  locale: string;
  completion: number;
  author?: { username?: string; name?: string };
}

export type ThemeMode = 'dark' | 'light';

export interface OnboardingServices {
  /** Up to `limit` published packs. */
  loadLanguagePacks(limit: number): Promise<LanguagePack[]>;
  applyLanguagePack(pack: LanguagePack): Promise<{ success: boolean; error?: string }>;
  getThemeMode(): ThemeMode;
  setThemeMode(mode: ThemeMode): void;
}

export const onboardingServicesPort = definePort<OnboardingServices>('Onboarding services');

export function onboardingServices(): OnboardingServices {
  return onboardingServicesPort.get();
}

export interface LanguageGroup {
  base: string;
  englishName: string;
  nativeName: string;
  flag: string;
  packs: LanguagePack[];
}

const FLAGS: Record<string, string> = {
  ar: '🇸🇦', bn: '🇧🇩', de: '🇩🇪', en: '🇬🇧', es: '🇪🇸', fr: '🇫🇷', hi: '🇮🇳', id: '🇮🇩', it: '🇮🇹',
  ja: '🇯🇵', ko: '🇰🇷', nl: '🇳🇱', pl: '🇵🇱', pt: '🇧🇷', ru: '🇷🇺', th: '🇹🇭', tr: '🇹🇷', uk: '🇺🇦',
  vi: '🇻🇳', zh: '🇨🇳',
};

function displayName(code: string, inLocale: string): string {
  try {
    return new Intl.DisplayNames([inLocale], { type: 'language' }).of(code) ?? code;
  } catch {
    return code;
  }
}

/** Packs grouped by base language (the locale before "-", lower case), by English name. */
export function groupPacks(packs: readonly LanguagePack[]): LanguageGroup[] {
  const groups = new Map<string, LanguagePack[]>();
  for (const pack of packs) {
    const base = (pack.locale.split('-')[0] ?? '').toLowerCase();
    if (!base) continue;
    groups.set(base, [...(groups.get(base) ?? []), pack]);
  }
  return [...groups]
    .map(([base, list]) => ({
      base,
      englishName: displayName(base, 'en'),
      nativeName: displayName(base, base),
      flag: FLAGS[base] ?? '🌐',
      packs: list,
    }))
    .sort((a, b) => a.englishName.localeCompare(b.englishName, 'en'));
}
