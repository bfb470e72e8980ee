// The texts of refused joins, shared by the server dialog and the invite pages.
import { t } from '@lingui/core/macro';
import { ApiError } from '../../lib/api/apiFetch';
import { isRecord, type Raw } from '../../lib/guards';

function trimmed(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
}

function bodyText(body: Raw, fallback: string): string {
  return trimmed(body.message) ?? fallback;
}

const BY_TYPE: Record<string, (body: Raw, fallback: string) => string> = {
  server_lockdown: (body) => {
    const reason = trimmed(body.reason);
    return reason
      ? t`This server is in raid lockdown (${reason}). Try again later.`
      : t`This server is in raid lockdown. Try again later.`;
  },
  verification_email_required: () => t`This server requires a verified email. Verify your email and try again.`,
  verification_account_age: (body) => bodyText(body, t`This server requires older accounts than yours.`),
  verification_check_failed: (body) =>
    bodyText(body, t`Could not verify your account state. Try again in a moment.`),
  user_banned: () => t`You are banned from this server.`,
  invite_code_not_found: () => t`This invite is invalid or has been deleted.`,
  invite_code_expired: () => t`This invite has expired. Ask for a new one.`,
  server_not_public: () => t`This server is private — you need an invite link to join.`,
  server_join_limit: (body) => bodyText(body, t`You've joined too many servers today. Try again tomorrow.`),
  server_not_found: () => t`Server not found.`,
};

export function formatJoinError(error: unknown, fallback: string = t`Failed to join server`): string {
  if (error instanceof ApiError) {
    const body = isRecord(error.body) ? error.body : {};
    const byType = typeof body.type === 'string' && Object.hasOwn(BY_TYPE, body.type) ? BY_TYPE[body.type] : undefined;
    return byType ? byType(body, fallback) : bodyText(body, fallback);
  }
  return (error instanceof Error && error.message) || fallback;
}
