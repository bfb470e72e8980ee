// The platforms a social link can name, with their labels and the short mark shown in chips.
import { useLingui } from '@lingui/react/macro';

export const PLATFORM_IDS = ['steam', 'twitter', 'youtube', 'twitch', 'github', 'facebook', 'battlenet', 'origin', 'gog', 'custom'] as const;

const MARKS: Record<string, string> = {
  steam: 'St',
  twitter: 'X',
  youtube: 'YT',
  twitch: 'Tw',
  github: 'GH',
  facebook: 'f',
  battlenet: 'B',
  origin: 'O',
  gog: 'G',
  custom: '🔗',
};

export function platformMark(platform: string): string {
  return MARKS[platform] ?? '🔗';
}

export function usePlatformLabels(): Record<string, string> {
  const { t } = useLingui();
  return {
    steam: t`Steam`,
    twitter: t`X (Twitter)`,
    youtube: t`YouTube`,
    twitch: t`Twitch`,
    github: t`GitHub`,
    facebook: t`Facebook`,
    battlenet: t`Battle.net`,
    origin: t`Origin`,
    gog: t`GOG`,
    custom: t`Custom`,
  };
}
