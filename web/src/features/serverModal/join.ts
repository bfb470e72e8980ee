// Joining a server by an invite link or code, as the server dialog does it.
import { t } from '@lingui/core/macro';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { nonEmptyText, type Raw } from '../../lib/guards';
import { serverActions } from '../servers';
import { formatJoinError } from './formatJoinError';
import { serverModalPorts } from './ports';

const INVITE_PATH = /\/invite\/([A-Za-z0-9]+)/;

/** The code of a pasted invite address, else the trimmed text as it is. */
export function inviteCodeOf(input: string): string {
  return INVITE_PATH.exec(input)?.[1] ?? input.trim();
}

export type JoinOutcome = { success: true; serverId: string } | { success: false; error: string };

export async function joinByInvite(code: string): Promise<JoinOutcome> {
  let answer: Raw;
  try {
    answer = await apiFetch<Raw>(API_ENDPOINTS.JOIN_SERVER_BY_INVITE, {
      method: 'POST',
      body: { invite_code: code },
    });
  } catch (error) {
    return { success: false, error: formatJoinError(error, t`An unexpected error occurred`) };
  }
  const serverId = nonEmptyText(answer.server_id);
  if (answer.success !== true || !serverId) {
    return { success: false, error: nonEmptyText(answer.message) ?? t`Failed to join server` };
  }
  const screening = answer.screening_required === true;
  serverActions.addJoinedServer({
    id: serverId,
    name: nonEmptyText(answer.server_name) ?? '',
    screeningEnabled: screening,
    screeningRules: nonEmptyText(answer.screening_rules),
    screeningTerms: nonEmptyText(answer.screening_terms),
  });
  if (screening) serverModalPorts.get().setScreeningStatus(serverId, 'pending_acceptance');
  return { success: true, serverId };
}
