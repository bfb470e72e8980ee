import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from './server';
import { clientOf } from './testing/client';

let server: PlatformServer;
before(async () => {
  server = await startPlatformServer({ webClientUrl: 'http://127.0.0.1:9100' });
});
after(() => server.close());

const client = clientOf(() => server);

async function open(path: string) {
  const response = await fetch(`${server.url}${path}`);
  return { status: response.status, type: response.headers.get('content-type'), body: response };
}

test('the hosted logo is a PNG image', async () => {
  const { status, type, body } = await open('/images/logo.png');
  const bytes = Buffer.from(await body.arrayBuffer());
  assert.deepEqual([status, type], [200, 'image/png']);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
});

test('the preview shows a public server, escaped, with a whole link to sign in and join', async () => {
  const owner = client.newUser('previewer');
  const made = await client.call(owner, 'POST', '/create_server', { name: 'Den <b>&</b>' });
  const id = made.body.server_id as string;
  const { status, type, body } = await open(`/preview/server/${id}`);
  const html = await body.text();
  assert.deepEqual([status, type], [200, 'text/html; charset=utf-8']);
  assert.ok(html.includes('<h1>Den &#60;b&#62;&#38;&#60;/b&#62;</h1>'), html);
  assert.ok(html.includes('1 member<'), html);
  assert.ok(html.includes(`href="http://127.0.0.1:9100/invite/${made.body.invite_code}"`), html);
});

test('an unknown or private server answers a page, not JSON', async () => {
  const owner = client.newUser('hider');
  const made = await client.call(owner, 'POST', '/create_server', { name: 'Hidden', type: 'private' });
  for (const id of [made.body.server_id, 'a'.repeat(24), 'nope']) {
    const { status, type } = await open(`/preview/server/${id}`);
    assert.deepEqual([status, type], [404, 'text/html; charset=utf-8']);
  }
});
