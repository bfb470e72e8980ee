// The calls of the My Account tab.
import { apiFetch, ApiError } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { config } from '../../../lib/config';
import { emailVerifiedOf, type Verification } from './rules';

export type UploadTarget = 'avatar' | 'banner' | 'profile-effect';

const UPLOAD_ENDPOINTS: Record<UploadTarget, string> = {
  avatar: API_ENDPOINTS.FILES_UPLOAD_AVATAR,
  banner: API_ENDPOINTS.FILES_UPLOAD_BANNER,
  'profile-effect': API_ENDPOINTS.FILES_UPLOAD_PROFILE_EFFECT,
};

/** The address of the uploaded file. */
export async function uploadProfileFile(target: UploadTarget, file: File): Promise<string> {
  const form = new FormData();
  form.append('file', file);
  const answer = await apiFetch<{ url?: unknown }>(UPLOAD_ENDPOINTS[target], { method: 'POST', body: form });
  if (typeof answer?.url !== 'string' || answer.url === '') throw new Error('The upload answered no address');
  return answer.url;
}

export async function updateProfile(body: Record<string, unknown>): Promise<void> {
  await apiFetch(API_ENDPOINTS.USER_UPDATE_PROFILE, { method: 'POST', body });
}

/** The e-mail confirmation state; "unknown" when the profile could not be read. */
export async function readVerification(userId: string): Promise<Verification> {
  try {
    const answer = await apiFetch(`${API_ENDPOINTS.USER_PROFILE}?${new URLSearchParams({ userId })}`);
    return emailVerifiedOf(answer) ? 'verified' : 'unverified';
  } catch {
    return 'unknown';
  }
}

export async function resendVerification(email: string): Promise<void> {
  await apiFetch(API_ENDPOINTS.AUTH_RESEND_VERIFICATION, { method: 'POST', body: { email }, auth: false });
}

export async function changeEmail(userId: string, newEmail: string, currentPassword: string): Promise<void> {
  await apiFetch(`${config.apiBackend}/user/change_email`, {
    method: 'POST',
    body: { userId, newEmail, currentPassword },
  });
}

/** The message and code of a refused call. */
export function failureOf(error: unknown): { message: string; code: string | null } {
  if (error instanceof ApiError) {
    const body = error.body as { error?: unknown } | null;
    return { message: error.message, code: typeof body?.error === 'string' ? body.error : null };
  }
  return { message: error instanceof Error ? error.message : '', code: null };
}
