// The gateway's word that a sign-in session was ended elsewhere (another device's "Logout this
// session", "Logout All", a password reset): the named session, or every one when none is named.
import { isRecord, nonEmptyText } from '../../lib/guards';
import type { ProcessorTable } from '../../realtime/processors';
import { forceLocalLogout } from './session';
import { getSessionId } from './storage';

const REMOTE_PREFIX = 'socket: ';

function onSessionRevoked(payload: unknown): void {
  const named = isRecord(payload) ? nonEmptyText(payload.sessionId) : undefined;
  if (named !== undefined && named !== getSessionId()) return;
  const reason = isRecord(payload) ? nonEmptyText(payload.reason) : undefined;
  forceLocalLogout(`${REMOTE_PREFIX}${reason ?? 'session revoked'}`);
}

export const sessionRevokedProc: ProcessorTable = { SESSION_REVOKED: onSessionRevoked };

/** Whether a sign-out reason of the "auth:session-revoked" event came from the gateway. */
export function endedElsewhere(reason: unknown): boolean {
  return typeof reason === 'string' && reason.startsWith(REMOTE_PREFIX);
}
