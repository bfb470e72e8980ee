import type { BrowserContext, Page } from '@playwright/test';
import type { PlatformServer } from '../../testserver/src/server';
import type { StaticServer } from '../../testserver/src/staticServer';
import { createAccount } from '../lib/auth';
import {
  callHandshakes,
  callsPage,
  callsProbe as call,
  callsState as state,
  clearCallFaults,
  dropCallSockets,
  FAKE_MEDIA_ARGS,
  forgetCallHandshakes,
  refuseCallSockets,
  scriptVoiceError,
  sendCallEvent,
  voiceChannel,
  withholdVoiceAnswer,
} from '../lib/calls';
import { chromiumLaunchOptions } from '../lib/chromium';
import { expect, test } from '../lib/fixtures';
import { gatewayReceived, postAs, restAs } from '../lib/platform';
import { openSignedIn } from '../lib/probe';

test.use({
  launchOptions: { ...chromiumLaunchOptions(), args: [...chromiumLaunchOptions().args!, ...FAKE_MEDIA_ARGS] },
});
test.afterEach(({ platform }) => clearCallFaults(platform));

type Account = Awaited<ReturnType<typeof createAccount>>;

async function signedIn(context: BrowserContext, probes: StaticServer, platform: PlatformServer) {
  const account = await createAccount(platform);
  const page = await context.newPage();
  await openSignedIn(page, probes, platform, account, callsPage);
  return { account, page };
}

/** A ringing DM call from `caller` to `callee`, made over REST; its id. */
async function dmCall(platform: PlatformServer, caller: Account, callee: Account) {
  const made = await restAs<{ id: string }>(platform, caller.id, '/api/calls-v2', {
    callType: 'dm',
    context: { recipientId: callee.id, recipientName: callee.username },
  });
  return made.id;
}

/** `me` signed in on the page, with a ringing DM call to `peer`. */
async function signedInWithCall(page: Page, probes: StaticServer, platform: PlatformServer) {
  const me = await createAccount(platform);
  const peer = await createAccount(platform);
  await openSignedIn(page, probes, platform, me, callsPage);
  return { me, peer, callId: await dmCall(platform, me, peer) };
}

/** Until the platform server has the user's "voiceConnect": the connection is then the user's. */
async function voiceConnectArrived(platform: PlatformServer, userId: string) {
  await expect
    .poll(async () => (await gatewayReceived(platform, userId)).some((m) => m.event === 'voiceConnect'))
    .toBe(true);
}

/** Stops the page's clock, so its timers fire only when the test moves it on. */
async function pauseClock(page: Page) {
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
}

test.describe('call signalling against the platform server', () => {
  test('voiceConnect times out after 10 s, and an update for another call does not settle it', async ({
    page,
    probes,
    platform,
  }) => {
    await page.clock.install();
    const { me, callId } = await signedInWithCall(page, probes, platform);
    await withholdVoiceAnswer(platform, me.id, true);
    expect(await call(page, 'connectSignalling')).toEqual({ ok: true, value: null });
    await call(page, 'viewOn', 'VOICE_SERVER_UPDATE');
    await pauseClock(page);
    await page.evaluate((id) => {
      const page = window as unknown as { outcome: unknown };
      void window.callsProbe!.voiceConnect(id).then((outcome) => {
        page.outcome = outcome;
      });
    }, callId);
    await voiceConnectArrived(platform, me.id);
    expect(await sendCallEvent(platform, me.id, 'VOICE_SERVER_UPDATE', { callId: 'another', token: 't' })).toBe(1);
    await expect.poll(async () => (await state(page)).viewCalls.VOICE_SERVER_UPDATE).toBe(1);

    const outcome = () => page.evaluate(() => (window as unknown as { outcome?: unknown }).outcome ?? null);
    await page.clock.fastForward(9_999);
    expect(await outcome()).toBeNull();
    await page.clock.fastForward(1);
    await expect.poll(outcome).toEqual({
      ok: false,
      message: 'Voice connect timed out (10s)',
      code: 'VOICE_TIMEOUT',
    });
  });

  test('"voiceError" codes reject voiceConnect; in a join they end in the phase "error"', async ({
    page,
    probes,
    platform,
  }) => {
    const { me, peer, callId } = await signedInWithCall(page, probes, platform);
    expect((await call(page, 'connectSignalling')).ok).toBe(true);
    const barred = await voiceChannel(platform, peer);

    await scriptVoiceError(platform, me.id, 'VOICE_TEST_FAULT', 'Scripted fault');
    expect(await call(page, 'voiceConnect', callId)).toEqual({
      ok: false,
      message: 'Scripted fault',
      code: 'VOICE_TEST_FAULT',
    });
    expect(await call(page, 'voiceConnect', '0123456789abcdef01234567')).toMatchObject({
      ok: false,
      code: 'VOICE_CALL_NOT_FOUND',
    });
    // Not a member of that server: its channel is not found either.
    expect(await call(page, 'voiceConnect', barred.channelId, barred.serverId, barred.channelId)).toMatchObject({
      ok: false,
      code: 'VOICE_CALL_NOT_FOUND',
    });
    expect((await call(page, 'voiceConnect', callId)).ok).toBe(true);

    await scriptVoiceError(platform, me.id, 'VOICE_CALL_FULL', 'This call is full');
    expect(await call(page, 'joinCall', callId, { recipientId: peer.id })).toBe(true);
    const after = await state(page);
    expect(after.voiceErrors).toEqual([{ code: 'VOICE_CALL_FULL', message: 'This call is full' }]);
    expect(after.phase).toBe('error');
    expect(after.isInCall).toBe(true);
    expect(after.toasts).toContain('This call is full');
  });

  test('after a drop the client reconnects 1, 2, 4, 8 and 16 s later, then stops', async ({
    page,
    probes,
    platform,
  }) => {
    await page.clock.install();
    const { me, callId } = await signedInWithCall(page, probes, platform);
    expect((await call(page, 'connectSignalling')).ok).toBe(true);
    // A first message makes the connection the user's, so the drop below finds it.
    expect((await call(page, 'voiceConnect', callId)).ok).toBe(true);
    await pauseClock(page);
    await refuseCallSockets(platform, true);
    await forgetCallHandshakes(platform);
    expect((await dropCallSockets(platform, me.id)).dropped).toBe(1);
    await expect.poll(async () => (await state(page)).signallingConnected).toBe(false);

    for (const [attempt, delay] of [1_000, 2_000, 4_000, 8_000, 16_000].entries()) {
      await expect.poll(async () => (await state(page)).signallingConnectErrors).toBe(attempt);
      await page.clock.fastForward(delay - 1);
      expect((await state(page)).reconnectAttempts).toBe(attempt);
      await page.clock.fastForward(1);
      expect((await state(page)).reconnectAttempts).toBe(attempt + 1);
      await expect.poll(() => callHandshakes(platform)).toBe(attempt + 1);
    }
    await expect.poll(async () => (await state(page)).signallingConnectErrors).toBe(5);
    await page.clock.fastForward(120_000);
    const after = await state(page);
    expect(after.reconnectAttempts).toBe(5);
    expect(after.signallingConnected).toBe(false);
    expect(await callHandshakes(platform)).toBe(5);
  });

  test('a view listener hears each event exactly once', async ({ page, probes, platform }) => {
    const { me, callId } = await signedInWithCall(page, probes, platform);
    await call(page, 'viewOn', 'participantMediaUpdated');
    await call(page, 'viewOn', 'callEvent');
    expect((await call(page, 'connectSignalling')).ok).toBe(true);
    expect((await call(page, 'voiceConnect', callId)).ok).toBe(true);
    await sendCallEvent(platform, me.id, 'participantMediaUpdated', { userId: me.id, mediaState: {} });
    // Events arrive in order: once the later one is heard, any second delivery would have been too.
    await sendCallEvent(platform, me.id, 'callEvent', {});
    await expect.poll(async () => (await state(page)).viewCalls.callEvent).toBe(1);
    expect((await state(page)).viewCalls.participantMediaUpdated).toBe(1);
  });

  test("join, leave through a view, join again: the server's participantJoined still reaches the store", async ({
    page,
    probes,
    platform,
  }) => {
    const me = await createAccount(platform);
    const friend = await createAccount(platform);
    await openSignedIn(page, probes, platform, me, callsPage);
    const { serverId, channelId, invite } = await voiceChannel(platform, me);
    await restAs(platform, friend.id, '/join_server_by_invite', {
      invite_code: invite,
      join_type: 'invite_code',
    });

    expect(await call(page, 'joinChannel', serverId, channelId, 'Lounge')).toBe(true);
    await expect.poll(async () => (await state(page)).phase).toBe('connected');
    await call(page, 'viewOn', 'participantJoined');
    await call(page, 'leaveCall');
    await call(page, 'viewCleanup');
    expect((await state(page)).signallingConnected).toBe(false);

    expect(await call(page, 'joinChannel', serverId, channelId, 'Lounge')).toBe(true);
    await expect.poll(async () => (await state(page)).phase).toBe('connected');
    expect((await postAs(platform, friend.id, `/api/calls-v2/${channelId}/join`, {})).status).toBe(200);
    await expect.poll(async () => (await state(page)).participants.sort()).toEqual([me.id, friend.id].sort());
    // The view's listener went with the view.
    expect((await state(page)).viewCalls.participantJoined).toBe(0);
  });
});

test('two browsers: A calls B, B answers, both see the same participants, A leaves and B\'s call ends', async ({
  browser,
  probes,
  platform,
}) => {
  const contexts = [await browser.newContext(), await browser.newContext()];
  try {
    const a = await signedIn(contexts[0]!, probes, platform);
    const b = await signedIn(contexts[1]!, probes, platform);

    const created = await call(a.page, 'createCall', 'dm', {
      recipientId: b.account.id,
      recipientName: b.account.username,
    }, { maxParticipants: 2 });
    expect(created).toMatchObject({ needsJoin: false });
    const callId = created!.id;
    expect(await call(a.page, 'joinCall', callId, { recipientId: b.account.id })).toBe(true);
    await expect.poll(async () => (await state(b.page)).incoming).toEqual([callId]);
    expect((await state(b.page)).calls[callId]).toMatchObject({ status: 'ringing', ringing: [b.account.id] });

    expect(await call(b.page, 'joinCall', callId, { recipientId: a.account.id })).toBe(true);
    const both = [a.account.id, b.account.id].sort();
    for (const page of [a.page, b.page]) {
      await expect.poll(async () => (await state(page)).participants.sort()).toEqual(both);
      await expect.poll(async () => (await state(page)).phase).toBe('connected');
    }
    expect((await state(b.page)).incoming).toEqual([]);
    expect((await state(b.page)).roomConnects).toBe(1);

    await call(a.page, 'leaveCall');
    await expect.poll(async () => (await state(b.page)).windowEvents).toEqual(['callEnded ended']);
    const ended = await state(b.page);
    expect(ended).toMatchObject({ currentCallId: null, isInCall: false, phase: 'idle', hasMediaToken: false });
    expect(ended.calls[callId]).toBeUndefined();
    expect(ended.toasts).toContain('Call ended: ended');
    expect(ended.roomDisconnects).toBe(1);
  } finally {
    for (const context of contexts) await context.close();
  }
});
