// The My Account tab's rules: limits, the birthday text, what a save sends and merges, and the
// texts of refused e-mail changes. Plain functions, so the form and its tests share them.
import { isSafeColor } from '../../../lib/colors';
import { safeUrl } from '../../../lib/safeUrl';
import type { User } from '../../../lib/records/types';

const KIB = 1024;
const MIB = 1024 * KIB;

export const LIMITS = {
  customStatus: 50,
  bio: 300,
  pronouns: 50,
  minUsername: 3,
  avatarBytes: 2 * MIB,
  bannerBytes: 5 * MIB,
  effectBytes: 5 * MIB,
  socialLinks: 10,
  /** Beyond these sizes a cropped picture is redrawn smaller before upload. */
  avatarResizeBytes: 500 * KIB,
  bannerResizeBytes: 1 * MIB,
  avatarSide: 256,
  bannerHeight: 300,
  bioPreview: 120,
} as const;

export interface SocialLink {
  platform: string;
  url: string;
  displayName: string;
}

export interface ProfileForm {
  name: string;
  email: string;
  username: string;
  bio: string;
  pronouns: string;
  customStatus: string;
  avatarUrl: string;
  bannerUrl: string;
  birthday: string;
  primaryColor: string;
  secondaryColor: string;
  profileEffectUrl: string;
  profileEffectOpacity: number;
}

export const EMPTY_FORM: ProfileForm = {
  name: '',
  email: '',
  username: '',
  bio: '',
  pronouns: '',
  customStatus: '',
  avatarUrl: '',
  bannerUrl: '',
  birthday: '',
  primaryColor: '',
  secondaryColor: '',
  profileEffectUrl: '',
  profileEffectOpacity: 50,
};

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** The form of the signed-in user (name and e-mail) with the looked-up profile's other fields. */
export function formOf(signedIn: Pick<User, 'name' | 'email'>, profile: Partial<User>): ProfileForm {
  const opacity = profile.profileEffectOpacity;
  return {
    name: text(signedIn.name),
    email: text(signedIn.email),
    username: text(profile.username),
    bio: text(profile.bio),
    pronouns: text(profile.pronouns),
    customStatus: text(profile.customStatus),
    avatarUrl: text(profile.avatarUrl),
    bannerUrl: text(profile.bannerUrl),
    birthday: text(profile.birthday),
    primaryColor: text(profile.primaryColor),
    secondaryColor: text(profile.secondaryColor),
    profileEffectUrl: text(profile.profileEffectUrl),
    profileEffectOpacity: typeof opacity === 'number' && Number.isFinite(opacity) ? opacity : 50,
  };
}

export function socialLinksOf(value: unknown): SocialLink[] {
  if (!Array.isArray(value)) return [];
  return value.slice(0, LIMITS.socialLinks).map((entry: unknown) => {
    const link = (entry ?? {}) as Partial<Record<keyof SocialLink, unknown>>;
    return { platform: text(link.platform) || 'custom', url: text(link.url), displayName: text(link.displayName) };
  });
}

/** The links worth sending and showing: an address that is http(s), normalised. */
export function usableLinks(links: readonly SocialLink[]): SocialLink[] {
  const usable: SocialLink[] = [];
  for (const link of links) {
    const url = link.url.trim() === '' ? null : safeUrl(link.url);
    if (url) usable.push({ ...link, url });
  }
  return usable;
}

/** A profile colour as it may be used: "#rrggbb" only; anything else counts as unset. */
export function profileColor(value: string | null | undefined): string | null {
  return typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value) && isSafeColor(value) ? value : null;
}

// Birthday text: "YYYY-MM-DD"; the year "0000" means no year; empty means no birthday.
export interface BirthdayParts {
  year: string;
  month: string;
  day: string;
}

const BIRTHDAY = /^(\d{4})-(\d{2})-(\d{2})$/;

export function birthdayParts(birthday: string): BirthdayParts {
  const match = BIRTHDAY.exec(birthday);
  if (!match) return { year: '', month: '', day: '' };
  return { year: match[1] === '0000' ? '' : (match[1] as string), month: match[2] as string, day: match[3] as string };
}

/** The birthday after one of its selects changed; an empty month clears it. */
export function withBirthdayPart(birthday: string, part: keyof BirthdayParts, value: string): string {
  if (part === 'month' && value === '') return '';
  const parts = { ...birthdayParts(birthday), [part]: value };
  return `${parts.year || '0000'}-${parts.month || '01'}-${parts.day || '01'}`;
}

export type FileRefusal = 'not-image' | 'too-large' | null;

export function checkPicture(file: { type: string; size: number }, maxBytes: number): FileRefusal {
  if (!file.type.startsWith('image/')) return 'not-image';
  return file.size > maxBytes ? 'too-large' : null;
}

/** The size a picture is redrawn at before upload; null when it goes as it is. */
export function resizedSize(
  target: 'avatar' | 'banner',
  bytes: number,
  width: number,
  height: number,
): { width: number; height: number } | null {
  if (width <= 0 || height <= 0) return null;
  if (target === 'avatar') {
    if (bytes <= LIMITS.avatarResizeBytes) return null;
    const scale = Math.min(LIMITS.avatarSide / width, LIMITS.avatarSide / height);
    return { width: Math.round(width * scale), height: Math.round(height * scale) };
  }
  if (bytes <= LIMITS.bannerResizeBytes) return null;
  return { width: Math.round((width * LIMITS.bannerHeight) / height), height: LIMITS.bannerHeight };
}

/** "name.png" → "name.jpg". */
export function asJpegName(name: string): string {
  const dot = name.lastIndexOf('.');
  return `${dot > 0 ? name.slice(0, dot) : name}.jpg`;
}

const orNull = (value: string) => (value === '' ? null : value);

/** The profile update's body; the e-mail never changes through it. */
export function profileUpdateBody(form: ProfileForm, links: readonly SocialLink[]) {
  return {
    name: form.name,
    username: form.username,
    bio: form.bio,
    pronouns: form.pronouns,
    customStatus: form.customStatus,
    avatarUrl: form.avatarUrl,
    bannerUrl: form.bannerUrl,
    birthday: orNull(form.birthday),
    primaryColor: orNull(form.primaryColor),
    secondaryColor: orNull(form.secondaryColor),
    profileEffectUrl: orNull(form.profileEffectUrl),
    profileEffectOpacity: form.profileEffectOpacity,
    email: '',
    socialLinks: usableLinks(links),
  };
}

/** What a save merges into the signed-in user; the e-mail only when it did not change. */
export function mergedFields(form: ProfileForm, links: readonly SocialLink[], includeEmail: boolean): Partial<User> {
  const fields: Partial<User> = {
    name: form.name,
    avatarUrl: form.avatarUrl,
    bannerUrl: form.bannerUrl,
    bio: form.bio,
    pronouns: form.pronouns,
    customStatus: form.customStatus,
    username: form.username,
    birthday: form.birthday,
    primaryColor: form.primaryColor,
    secondaryColor: form.secondaryColor,
    profileEffectUrl: form.profileEffectUrl,
    profileEffectOpacity: form.profileEffectOpacity,
    socialLinks: usableLinks(links),
  };
  if (includeEmail) fields.email = form.email;
  return fields;
}

export type Verification = 'verified' | 'unverified' | 'unknown';

function flagOf(record: { emailVerified?: unknown; email_verified?: unknown }): boolean | undefined {
  const flag = record.emailVerified ?? record.email_verified;
  return flag === undefined ? undefined : flag === true;
}

/** The e-mail confirmation flag of a profile answer (top level, else its `user`); absent is false. */
export function emailVerifiedOf(answer: unknown): boolean {
  if (typeof answer !== 'object' || answer === null) return false;
  const record = answer as { emailVerified?: unknown; email_verified?: unknown; user?: unknown };
  const nested = typeof record.user === 'object' && record.user !== null ? flagOf(record.user) : undefined;
  return flagOf(record) ?? nested ?? false;
}

export type EmailChangeFailure =
  | { kind: 'password' }
  | { kind: 'email'; detail: string | null }
  | { kind: 'other' };

/** Which text a refused e-mail change shows, by the error's message (and code). */
export function emailChangeFailure(message: string, code: string | null = null): EmailChangeFailure {
  const said = `${code ?? ''} ${message}`;
  if (said.includes('INVALID_CURRENT_PASSWORD') || /password/i.test(said)) return { kind: 'password' };
  if (said.includes('EMAIL_EXISTS') || /email/i.test(said)) return { kind: 'email', detail: message.trim() || null };
  return { kind: 'other' };
}
