// Where a finished sign-in goes when it was asked to return somewhere.
import { createLogger } from '../../../lib/logger';
import { safeReturnPath } from './forms';

const logger = createLogger('Login');

export type ReturnVerdict = { kind: 'navigate'; path: string } | { kind: 'blocked' };

/** Only same-origin paths pass; anything else is logged and refused. */
export function judgeReturnTo(value: string, origin = window.location.origin): ReturnVerdict {
  const path = safeReturnPath(value, origin);
  if (path !== null) return { kind: 'navigate', path };
  logger.warn('Blocked JWT redirect to untrusted origin:', value);
  return { kind: 'blocked' };
}
