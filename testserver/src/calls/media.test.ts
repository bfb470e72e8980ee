import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mediaSettings, mintMediaToken, verifyJoin } from './media';
import type { VoiceRights } from './rights';

const settings = mediaSettings({ apiSecret: 'the-secret-of-this-run' });
const rights: VoiceRights = {
  connect: true,
  speak: true,
  useCamera: false,
  screenShare: false,
  muteMembers: false,
  deafenMembers: false,
  moveMembers: false,
};

test('a join is verified against the signature, the room, the identity and the address', async () => {
  const token = await mintMediaToken(settings, 'c1', { userId: 'u1', name: 'Ana' }, rights);
  const other = await mintMediaToken(mediaSettings({ apiSecret: 'another' }), 'c1', { userId: 'u1', name: 'Ana' }, rights);
  const join = { url: settings.url, token, room: 'call-c1', identity: 'u1' };
  assert.deepEqual(verifyJoin(settings, join), { identity: 'u1', name: 'Ana', room: 'call-c1', canPublishSources: ['microphone'] });
  const refusals: [Partial<typeof join>, string][] = [
    [{ token: other }, 'The token is not signed by this server'],
    [{ token: `${token}x` }, 'The token is not signed by this server'],
    [{ room: 'call-c2' }, 'The token is not for this room'],
    [{ identity: 'u2' }, 'The token is not for this identity'],
    [{ url: 'ws://127.0.0.1:9999' }, "The media address is not this server's"],
  ];
  for (const [change, message] of refusals) assert.equal(verifyJoin(settings, { ...join, ...change }), message);
  assert.equal(verifyJoin(settings, join, Date.now() / 1000 + 7 * 3600), 'The token has expired');
});
