import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';

let server: PlatformServer;
before(async () => {
  server = await startPlatformServer({ port: 0 });
});
after(() => server.close());

const choose = (body: unknown) =>
  fetch(`${server.url}/__control/update`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
const manifest = async () => {
  const response = await fetch(`${server.url}/update`);
  return { status: response.status, text: await response.text() };
};

test('publishes the chosen manifest', async () => {
  assert.deepEqual(JSON.parse((await manifest()).text).version, '1.7.0');

  assert.equal((await choose({ manifest: 'newer', downloadUrl: 'https://d.example.test/v9', notes: null })).status, 200);
  assert.deepEqual(JSON.parse((await manifest()).text), {
    version: '9.0.0',
    pub_date: '2026-12-01T10:00:00Z',
    platforms: { 'linux-x86_64': { url: 'https://d.example.test/v9', signature: 'unused' } },
  });

  await choose({ manifest: 'malformed' });
  const broken = await manifest();
  assert.equal(broken.status, 200);
  assert.throws(() => JSON.parse(broken.text));

  await choose({ manifest: 'none' });
  assert.deepEqual(await manifest(), { status: 204, text: '' });
});

test('refuses a choice it does not know', async () => {
  for (const body of [{ manifest: 'later' }, { manifest: 'newer', downloadUrl: 5 }, { manifest: 'newer', notes: 3 }, []]) {
    assert.equal((await choose(body)).status, 400, JSON.stringify(body));
  }
});
