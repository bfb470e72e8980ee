// Control calls of the platform server's call signalling, as the call suites make them, and the
// call test page as they drive it.
import type { Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import { control, restAs } from './platform';
import { probeCalls, type SigningInPage } from './probe';

export const callsProbe = probeCalls('callsProbe');
export const callsPage: SigningInPage = {
  name: 'callsProbe',
  signedIn: async (page) => (await callsProbe(page, 'state')).signedIn,
};
export const callsState = (page: Page) => callsProbe(page, 'state');

/** A server of the owner with one voice channel "Lounge". */
export async function voiceChannel(platform: PlatformServer, owner: { id: string }) {
  const server = await restAs<{ server_id: string; invite_code: string }>(platform, owner.id, '/create_server', {
    name: 'Voice',
  });
  const made = await restAs<{ channel: { channel_id?: string; id?: string } }>(platform, owner.id, '/create_channel', {
    serverId: server.server_id,
    name: 'Lounge',
    type: 'voice',
  });
  const channelId = made.channel.channel_id ?? made.channel.id;
  return { serverId: server.server_id, channelId: channelId as string, invite: server.invite_code };
}

export function withholdVoiceAnswer(platform: PlatformServer, userId: string, withhold: boolean) {
  return control(platform, 'calls/withhold', 'POST', { userId, withhold });
}

export function scriptVoiceError(
  platform: PlatformServer,
  userId: string,
  code: string,
  message: string,
) {
  return control(platform, 'calls/voice-errors', 'POST', { userId, code, message });
}

/** Sends an event to the user's call-signalling connections; answers how many got it. */
export async function sendCallEvent(
  platform: PlatformServer,
  userId: string,
  event: string,
  payload: Record<string, unknown>,
) {
  const { sent } = await control<{ sent: number }>(platform, 'calls/events', 'POST', {
    userId,
    event,
    payload,
  });
  return sent;
}

export function dropCallSockets(platform: PlatformServer, userId: string) {
  return control<{ dropped: number }>(platform, 'calls/drop', 'POST', { userId });
}

export function refuseCallSockets(platform: PlatformServer, refuse: boolean) {
  return control(platform, 'calls/refuse', 'POST', { refuse });
}

export async function callHandshakes(platform: PlatformServer): Promise<number> {
  const { handshakes } = await control<{ handshakes: number[] }>(
    platform,
    'calls/handshakes',
    'GET',
  );
  return handshakes.length;
}

export function forgetCallHandshakes(platform: PlatformServer) {
  return control(platform, 'calls/handshakes', 'DELETE');
}

export function clearCallFaults(platform: PlatformServer) {
  return control(platform, 'calls/faults', 'DELETE');
}

export interface CallOnServer {
  id: string;
  status: string;
  participants: { userId: string }[];
}

export async function callsOnServer(platform: PlatformServer): Promise<CallOnServer[]> {
  const { calls } = await control<{ calls: CallOnServer[] }>(platform, 'calls', 'GET');
  return calls;
}

/** Chromium's stand-ins for a camera and a microphone, granted without asking. */
export const FAKE_MEDIA_ARGS = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
];
