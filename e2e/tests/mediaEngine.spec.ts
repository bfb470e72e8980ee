import { createAccount } from '../lib/auth';
import { callsPage, callsProbe as call, callsState as state, FAKE_MEDIA_ARGS, voiceChannel } from '../lib/calls';
import { chromiumLaunchOptions } from '../lib/chromium';
import { expect, test } from '../lib/fixtures';
import { gatewayReceived, restAs } from '../lib/platform';
import { openSignedIn } from '../lib/probe';

test.use({
  launchOptions: {
    ...chromiumLaunchOptions(),
    args: [
      ...chromiumLaunchOptions().args!,
      ...FAKE_MEDIA_ARGS,
      '--autoplay-policy=no-user-gesture-required',
    ],
  },
});

test('a voice channel joined end to end: verified media join, a real round trip, flags seen by the other member, a server mute that holds', async ({
  browser,
  probes,
  platform,
}) => {
  const contexts = [await browser.newContext(), await browser.newContext()];
  try {
    const owner = await createAccount(platform);
    const member = await createAccount(platform);
    const { serverId, channelId, invite } = await voiceChannel(platform, owner);
    await restAs(platform, member.id, '/join_server_by_invite', { invite_code: invite, join_type: 'invite_code' });

    const memberPage = await contexts[0]!.newPage();
    const ownerPage = await contexts[1]!.newPage();
    await openSignedIn(memberPage, probes, platform, member, callsPage);
    await openSignedIn(ownerPage, probes, platform, owner, callsPage);

    for (const page of [memberPage, ownerPage]) {
      expect(await call(page, 'joinChannel', serverId, channelId, 'Lounge')).toBe(true);
      await expect.poll(async () => (await state(page)).media.connectionState).toBe('connected');
    }

    // The fake room connected with what the signalling handed over, and the server verified it.
    const joined = await state(memberPage);
    expect(joined.media.lastConnect?.url).toBe(joined.mediaUrl);
    expect(joined.media.verified).toMatchObject({ identity: member.id, room: `call-${channelId}` });
    expect(joined.media.verified?.canPublishSources).toContain('microphone');
    await expect.poll(async () => (await state(memberPage)).media.microphoneLive).toBe(true);
    expect(joined.media.log.join('\n')).not.toContain(joined.media.lastConnect!.token);

    // Network metrics carry the loopback publisher's own round trip (under a millisecond may read
    // 0), not the browser's estimate.
    const browserRtt = await memberPage.evaluate(
      () => (navigator as Navigator & { connection?: { rtt?: number } }).connection?.rtt ?? null,
    );
    expect(typeof browserRtt).toBe('number');
    const rtt = async () => {
      await call(memberPage, 'sendNetworkMetrics');
      const sent = (await gatewayReceived(platform, member.id)).filter((m) => m.event === 'updateNetworkMetrics');
      const latency = sent.at(-1)?.payload.latency;
      return typeof latency === 'number' && latency >= 0 && latency !== browserRtt;
    };
    await expect.poll(rtt, { timeout: 15_000 }).toBe(true);
    expect((await state(memberPage)).media.publisherIce).toMatch(/^(connected|completed)$/);

    // Mute, deafen and camera reach the owner's view of the call. The muted-speech detector listens
    // on its own capture while muted, and not while deafened or unmuted.
    const seenByOwner = async () => (await state(ownerPage)).participantFlags[member.id];
    const listening = async () => (await state(memberPage)).media.detectorListening;
    expect(await call(memberPage, 'toggleMicrophone')).toBe(true);
    await expect.poll(seenByOwner).toMatchObject({ selfMute: true });
    await expect.poll(listening).toBe(true);
    expect((await state(memberPage)).media.microphoneLive).toBe(false);
    await call(memberPage, 'toggleDeafen');
    await expect.poll(seenByOwner).toMatchObject({ selfMute: true, selfDeaf: true });
    await expect.poll(listening).toBe(false);
    await call(memberPage, 'toggleDeafen');
    await expect.poll(seenByOwner).toMatchObject({ selfMute: true, selfDeaf: false });
    await expect.poll(listening).toBe(true);
    expect(await call(memberPage, 'toggleMicrophone')).toBe(true);
    await expect.poll(seenByOwner).toMatchObject({ selfMute: false });
    await expect.poll(listening).toBe(false);
    await expect.poll(async () => (await state(memberPage)).media.microphoneLive).toBe(true);
    await call(memberPage, 'toggleCamera');
    await expect.poll(seenByOwner).toMatchObject({ selfVideo: true });
    await expect.poll(async () => (await state(memberPage)).media.isCameraEnabled).toBe(true);

    // A server mute from the owner: the member stays muted, and the mute shortcut cannot lift it.
    await call(ownerPage, 'serverMute', member.id, serverId, channelId);
    await expect.poll(async () => (await state(memberPage)).media).toMatchObject({ serverMuted: true, isMuted: true, microphoneLive: false });
    expect(await call(memberPage, 'toggleMicrophone')).toBe(true);
    expect(await call(memberPage, 'toggleMicrophone')).toBe(false);
    expect((await state(memberPage)).media).toMatchObject({ serverMuted: true, isMuted: true, microphoneLive: false });
    await call(memberPage, 'toggleDeafen');
    await call(memberPage, 'toggleDeafen');
    expect((await state(memberPage)).media).toMatchObject({ serverMuted: true, isMuted: true, microphoneLive: false });

    // Leaving closes the detector's capture with the room.
    await expect.poll(listening).toBe(true);
    await call(memberPage, 'leaveCall');
    await expect.poll(async () => (await state(memberPage)).media).toMatchObject({ connectionState: 'disconnected', detectorListening: false });
  } finally {
    for (const context of contexts) await context.close();
  }
});
