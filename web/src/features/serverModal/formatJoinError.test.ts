import { beforeAll, describe, expect, it } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { ApiError } from '../../lib/api/apiFetch';
import { formatJoinError } from './formatJoinError';

const refused = (body: unknown) => new ApiError('Request failed', 403, body);

describe('formatJoinError', () => {
  beforeAll(activateEnglish);

  it.each([
    [{ type: 'server_lockdown', reason: '  spam wave ' }, 'This server is in raid lockdown (spam wave). Try again later.'],
    [{ type: 'server_lockdown', reason: '   ' }, 'This server is in raid lockdown. Try again later.'],
    [{ type: 'verification_email_required', message: 'x' }, 'This server requires a verified email. Verify your email and try again.'],
    [{ type: 'verification_account_age', message: 'Accounts must be 7 days old' }, 'Accounts must be 7 days old'],
    [{ type: 'verification_account_age' }, 'This server requires older accounts than yours.'],
    [{ type: 'verification_check_failed' }, 'Could not verify your account state. Try again in a moment.'],
    [{ type: 'user_banned', message: 'Banned' }, 'You are banned from this server.'],
    [{ type: 'invite_code_not_found' }, 'This invite is invalid or has been deleted.'],
    [{ type: 'invite_code_expired' }, 'This invite has expired. Ask for a new one.'],
    [{ type: 'server_not_public' }, 'This server is private — you need an invite link to join.'],
    [{ type: 'server_join_limit', message: 'Slow down' }, 'Slow down'],
    [{ type: 'server_join_limit' }, "You've joined too many servers today. Try again tomorrow."],
    [{ type: 'server_not_found' }, 'Server not found.'],
    [{ type: 'something_new', message: '  Nope  ' }, 'Nope'],
    [{ type: 'toString' }, 'Failed to join server'],
    ['not json', 'Failed to join server'],
  ])('an ApiError with %j reads %j', (body, expected) => {
    expect(formatJoinError(refused(body))).toBe(expected);
  });

  it('takes the fallback for a bare refusal and a message for any other error', () => {
    expect(formatJoinError(refused({}), 'An unexpected error occurred')).toBe('An unexpected error occurred');
    expect(formatJoinError(new Error('Network down'))).toBe('Network down');
    expect(formatJoinError('weird', 'Fallback')).toBe('Fallback');
    expect(formatJoinError(new Error(''))).toBe('Failed to join server');
  });
});
