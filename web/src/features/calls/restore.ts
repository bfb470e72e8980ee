// Rejoins the remembered call when the browser is online again, within five minutes of its record.
import { createLogger } from '../../lib/logger';
import { readActiveCall, removeActiveCall } from './activeCallRecord';
import { joinCall } from './actions';
import { callState } from './state';

const logger = createLogger('restoreCallSession');

export async function restoreCallSession(): Promise<void> {
  try {
    const read = readActiveCall();
    if (read.kind === 'none') return;
    if (read.kind !== 'record') {
      removeActiveCall();
      return;
    }
    if (callState.device.isInCall || callState.device.currentCallId) return;
    const { callId, serverId, channelId, channelName } = read.record;
    const context = {
      ...(serverId ? { serverId } : {}),
      ...(channelId ? { channelId } : {}),
      ...(channelName ? { channelName } : {}),
    };
    const joined = await joinCall(callId, { context });
    if (!joined) {
      removeActiveCall();
      logger.log('Call no longer exists, cleared session');
    }
  } catch (error) {
    logger.error('Failed to restore call session:', error);
    removeActiveCall();
  }
}
