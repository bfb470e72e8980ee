import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { clientOf } from '../testing/client';
import { boundaryOf, fileParts } from './multipart';
import { contentTypeOf, displayName, MAX_UPLOAD_BYTES } from './store';

let server: PlatformServer;
let folder: string;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'uploads-test-'));
  server = await startPlatformServer({ uploadsDir: folder });
});
after(async () => {
  await server.close();
  rmSync(folder, { recursive: true, force: true });
});

const client = clientOf(() => server);

async function upload(token: string | null, name: string, data: Uint8Array | string, field = 'file') {
  const form = new FormData();
  form.append(field, new Blob([data]), name);
  const response = await fetch(`${server.url}/api/upload`, {
    method: 'POST',
    headers: token ? { Authorization: `Bearer ${token}` } : {},
    body: form,
  });
  return { status: response.status, body: (await response.json()) as { data?: Record<string, string>; message?: string } };
}

describe('uploads', () => {
  test('a file is kept under a minted id and served with its type, never sniffed, in a sandbox', async () => {
    const user = client.newUser('uploader1');
    const sent = await upload(user.token, 'voice-message-1.wav', 'RIFF....WAVE');
    assert.equal(sent.status, 201);
    const { id, url, filename, contentType, size } = sent.body.data!;
    assert.match(id!, /^[0-9a-f]{24}$/);
    assert.equal(url, `${server.url}/files/${id}`);
    assert.deepEqual([filename, contentType, size], ['voice-message-1.wav', 'audio/wav', 12]);
    const served = await fetch(url!);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get('content-type'), 'audio/wav');
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
    assert.match(served.headers.get('content-security-policy') ?? '', /sandbox/);
    assert.match(served.headers.get('content-disposition') ?? '', /^inline;/);
    assert.equal(await served.text(), 'RIFF....WAVE');
  });

  test('markup is offered as a download of its own type, not shown in place', async () => {
    const user = client.newUser('uploader2');
    const { data } = (await upload(user.token, 'page.html', '<script>alert(1)</script>')).body;
    const served = await fetch(data!.url!);
    assert.equal(served.headers.get('content-type'), 'application/octet-stream');
    assert.match(served.headers.get('content-disposition') ?? '', /^attachment;/);
    assert.equal(served.headers.get('x-content-type-options'), 'nosniff');
  });

  test('a client path never becomes part of where the file is kept', async () => {
    const user = client.newUser('uploader3');
    const before = new Set(readdirSync(folder));
    const { status, body } = await upload(user.token, '../../etc/passwd', 'x');
    assert.equal(status, 201);
    assert.equal(body.data!.filename, 'passwd');
    const added = readdirSync(folder).filter((name) => !before.has(name));
    assert.deepEqual(added.sort(), [body.data!.id, `${body.data!.id}.json`].sort());
    assert.equal(existsSync(join(folder, '..', 'etc')), false);
  });

  test('files are found only by a well-formed id', async () => {
    for (const path of ['/files/..%2F..%2Fetc%2Fpasswd', '/files/%2e%2e', '/files/abc', `/files/${'0'.repeat(24)}`]) {
      assert.equal((await fetch(`${server.url}${path}`)).status, 404, path);
    }
  });

  test('a file of the limit is taken, one byte more is refused', async () => {
    const user = client.newUser('uploader4');
    assert.equal((await upload(user.token, 'full.bin', new Uint8Array(MAX_UPLOAD_BYTES))).status, 201);
    const over = await upload(user.token, 'over.bin', new Uint8Array(MAX_UPLOAD_BYTES + 1));
    assert.equal(over.status, 413);
    assert.equal(over.body.message, 'File too large (max 10 MB)');
  });

  test('refuses callers without a token, bodies that are not multipart and forms without a file', async () => {
    const user = client.newUser('uploader5');
    assert.equal((await upload(null, 'a.txt', 'x')).status, 401);
    assert.equal((await upload(user.token, 'a.txt', 'x', 'other')).status, 400);
    const json = await client.call(user, 'POST', '/api/upload', { file: 'x' });
    assert.equal(json.status, 400);
  });

  test('a server with a database file keeps its uploads beside it', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'uploads-db-'));
    const local = await startPlatformServer({ database: join(dir, 'world.db') });
    const user = clientOf(() => local).newUser('keeper');
    const form = new FormData();
    form.append('file', new Blob(['hi']), 'a.txt');
    const answer = await fetch(`${local.url}/api/upload`, { method: 'POST', headers: { Authorization: `Bearer ${user.token}` }, body: form });
    const { data } = (await answer.json()) as { data: { id: string } };
    assert.equal(existsSync(join(dir, 'uploads', data.id)), true);
    await local.close();
    rmSync(dir, { recursive: true, force: true });
  });
});

describe('upload rules', () => {
  test('types come from the name', () => {
    for (const [name, type] of [
      ['a.PNG', 'image/png'],
      ['v.ogg', 'audio/ogg'],
      ['v.webm', 'video/webm'],
      ['notes.txt', 'text/plain; charset=utf-8'],
      ['x.svg', 'image/svg+xml'],
      ['noext', 'application/octet-stream'],
    ]) {
      assert.equal(contentTypeOf(name!), type, name);
    }
  });

  test('display names lose paths, quotes and control characters', () => {
    for (const [raw, name] of [
      ['C:\\Users\\a\\b.txt', 'b.txt'],
      ['a"b\u0000\n.txt', 'ab.txt'],
      ['..', 'file'],
      ['', 'file'],
    ]) {
      assert.equal(displayName(raw!), name, raw);
    }
  });

  test('multipart parts with their field and file name', () => {
    assert.equal(boundaryOf('multipart/form-data; boundary="abc"'), 'abc');
    assert.equal(boundaryOf('application/json'), null);
    const body = Buffer.from('--b\r\nContent-Disposition: form-data; name="note"\r\n\r\nhi\r\n--b\r\nContent-Disposition: form-data; name="file"; filename="a.txt"\r\n\r\nline\r\n\r\n--b--\r\n');
    assert.deepEqual(fileParts(body, 'b')?.map((p) => [p.field, p.filename, p.data.toString()]), [['file', 'a.txt', 'line\r\n']]);
    assert.equal(fileParts(Buffer.from('--b\r\nbroken'), 'b'), null);
  });
});
