// The signed-in user's own profile: the profile update and the e-mail change.
import { refusal, EMAIL, findByEmail } from '../auth/routes';
import { invalid, ok, type Reply } from '../http';
import { authed, type AuthedContext, type JsonObject, type Route } from '../routes';
import { publicProfile, type SocialLink, type UserRecord } from '../world';

const LIMITS = { name: 64, bio: 300, pronouns: 50, customStatus: 50, displayName: 64, url: 2048 };
const MAX_SOCIAL_LINKS = 10;
const PLATFORMS = new Set(['steam', 'twitter', 'youtube', 'twitch', 'github', 'facebook', 'battlenet', 'origin', 'gog', 'custom']);
const BIRTHDAY = /^(\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;
const COLOR = /^#[0-9a-fA-F]{6}$/;
const WEB_ADDRESS = /^https?:\/\/[^\s]+$/i;

type Checked<T> = { value: T } | { error: string };

function textField(body: JsonObject, key: keyof typeof LIMITS, label: string): Checked<string | undefined> {
  const value = body[key];
  if (value === undefined) return { value: undefined };
  if (typeof value !== 'string') return { error: `${label} must be text` };
  if ([...value].length > LIMITS[key]) return { error: `${label} must be at most ${LIMITS[key]} characters` };
  return { value };
}

/** Empty, or an http(s) address; null (or absent) leaves the stored value. */
function addressField(body: JsonObject, key: string, label: string, nullable: boolean): Checked<string | undefined> {
  const value = body[key];
  if (value === undefined || (value === null && !nullable)) return { value: undefined };
  if (value === null) return { value: '' };
  if (typeof value !== 'string') return { error: `${label} must be text` };
  if (value !== '' && (!WEB_ADDRESS.test(value) || value.length > LIMITS.url)) {
    return { error: `${label} must be an http or https address` };
  }
  return { value };
}

function patternField(body: JsonObject, key: string, pattern: RegExp, label: string): Checked<string | undefined> {
  const value = body[key];
  if (value === undefined) return { value: undefined };
  if (value === null || value === '') return { value: '' };
  if (typeof value !== 'string' || !pattern.test(value)) return { error: `${label} is not valid` };
  return { value };
}

function socialLinks(value: unknown): Checked<SocialLink[] | undefined> {
  if (value === undefined) return { value: undefined };
  if (!Array.isArray(value) || value.length > MAX_SOCIAL_LINKS) {
    return { error: `socialLinks must be a list of at most ${MAX_SOCIAL_LINKS} links` };
  }
  const links: SocialLink[] = [];
  for (const entry of value as unknown[]) {
    const link = entry as Partial<Record<keyof SocialLink, unknown>> | null;
    const platform = typeof link?.platform === 'string' && PLATFORMS.has(link.platform) ? link.platform : null;
    const url = typeof link?.url === 'string' ? link.url.trim() : '';
    const displayName = link?.displayName === undefined ? '' : link.displayName;
    if (!platform) return { error: 'A social link has an unknown platform' };
    if (!WEB_ADDRESS.test(url) || url.length > LIMITS.url) return { error: 'A social link must be an http or https address' };
    if (typeof displayName !== 'string' || [...displayName].length > LIMITS.displayName) {
      return { error: `A social link's display name must be at most ${LIMITS.displayName} characters` };
    }
    links.push({ platform, url, displayName });
  }
  return { value: links };
}

function opacity(value: unknown): Checked<number | undefined> {
  if (value === undefined || value === null) return { value: undefined };
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 100) {
    return { error: 'profileEffectOpacity must be a number from 0 to 100' };
  }
  return { value: Math.round(value) };
}

/** The changes a profile update asks for, or the first field it gets wrong. */
export function profileChanges(body: JsonObject): Checked<Partial<UserRecord>> {
  const checks: [keyof UserRecord, Checked<unknown>][] = [
    ['name', textField(body, 'name', 'Display name')],
    ['bio', textField(body, 'bio', 'About me')],
    ['pronouns', textField(body, 'pronouns', 'Pronouns')],
    ['customStatus', textField(body, 'customStatus', 'Custom status')],
    ['avatarUrl', addressField(body, 'avatarUrl', 'avatarUrl', false)],
    ['bannerUrl', addressField(body, 'bannerUrl', 'bannerUrl', false)],
    ['profileEffectUrl', addressField(body, 'profileEffectUrl', 'profileEffectUrl', true)],
    ['birthday', patternField(body, 'birthday', BIRTHDAY, 'Birthday')],
    ['primaryColor', patternField(body, 'primaryColor', COLOR, 'Primary colour')],
    ['secondaryColor', patternField(body, 'secondaryColor', COLOR, 'Accent colour')],
    ['profileEffectOpacity', opacity(body.profileEffectOpacity)],
    ['socialLinks', socialLinks(body.socialLinks)],
  ];
  const changes: Record<string, unknown> = {};
  for (const [key, checked] of checks) {
    if ('error' in checked) return checked;
    if (checked.value !== undefined) changes[key] = checked.value;
  }
  if (typeof changes.name === 'string') {
    changes.name = changes.name.trim();
    if (changes.name === '') return { error: 'Display name is required' };
  }
  return { value: changes as Partial<UserRecord> };
}

function updateProfile({ body, userId, world }: AuthedContext): Reply {
  const user = world.users.get(userId);
  if (!user) return invalid('Unknown user');
  const checked = profileChanges(body);
  if ('error' in checked) return refusal(400, 'INVALID_PROFILE', checked.error);
  // The user name and the e-mail address do not change here.
  Object.assign(user, checked.value);
  return ok({ success: true, user: { ...publicProfile(user), email: user.email } });
}

function changeEmail({ body, userId, world }: AuthedContext): Reply {
  const newEmail = typeof body.newEmail === 'string' ? body.newEmail.trim() : '';
  const password = typeof body.currentPassword === 'string' ? body.currentPassword : '';
  if (body.userId !== undefined && body.userId !== userId) {
    return refusal(403, 'FORBIDDEN', 'You can only change your own email');
  }
  const user = world.users.get(userId);
  if (!user) return invalid('Unknown user');
  if (password === '') return refusal(400, 'PASSWORD_REQUIRED', 'Current password is required');
  if (!world.auth.checkPassword(userId, password)) {
    return refusal(401, 'INVALID_CURRENT_PASSWORD', 'Current password is incorrect');
  }
  if (!EMAIL.test(newEmail)) return refusal(400, 'INVALID_EMAIL', 'Please enter a valid email address');
  const holder = findByEmail(world, newEmail);
  if (holder && holder.id !== userId) {
    return refusal(409, 'EMAIL_EXISTS', 'An account with that email already exists');
  }
  user.email = newEmail;
  return ok({ success: true, email: newEmail });
}

export const profileRoutes: readonly Route[] = [
  { method: 'POST', path: '/update_profile', handle: authed(updateProfile) },
  { method: 'POST', path: '/user/change_email', handle: authed(changeEmail) },
];
