import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startPlatformServer, type PlatformServer } from '../server';
import { clientOf, type TestUser } from '../testing/client';

let server: PlatformServer;

before(async () => {
  server = await startPlatformServer({ port: 0 });
});
after(() => server.close());

const { newUser, call } = clientOf(() => server);

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==',
  'base64',
);

async function upload(user: TestUser, kind: string, data: Buffer, type: string, field = 'file') {
  const form = new FormData();
  form.append(field, new Blob([data], { type }), 'picture');
  const response = await fetch(`${server.url}/files/upload/${kind}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${user.token}` },
    body: form,
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

describe('profile update', () => {
  test('stores the fields, keeps user name and e-mail, and answers empty values as cleared', async () => {
    const ana = newUser('ana_profile');
    const saved = await call(ana, 'POST', '/update_profile', {
      name: ' Ana ',
      username: 'someone_else',
      email: '',
      bio: 'Hi',
      pronouns: '',
      customStatus: 'Around',
      avatarUrl: '',
      bannerUrl: '',
      birthday: '0000-04-09',
      primaryColor: '#ff0000',
      secondaryColor: null,
      profileEffectUrl: null,
      profileEffectOpacity: 40,
      socialLinks: [{ platform: 'github', url: 'https://example.invalid/ana', displayName: 'ana' }],
    });
    assert.equal(saved.status, 200, JSON.stringify(saved.body));
    const profile = (await call(ana, 'GET', `/get_profile?userId=${ana.id}`)).body;
    assert.equal(profile.name, 'Ana');
    assert.equal(profile.username, 'ana_profile');
    assert.equal(profile.birthday, '0000-04-09');
    assert.equal(profile.primaryColor, '#ff0000');
    assert.equal(profile.secondaryColor, '');
    assert.equal(profile.profileEffectOpacity, 40);
    assert.equal(profile.emailVerified, true);
    assert.equal(profile.email, undefined);
    assert.deepEqual(profile.socialLinks, [{ platform: 'github', url: 'https://example.invalid/ana', displayName: 'ana' }]);
    const other = (await call(newUser('ben_profile'), 'GET', `/get_profile?userId=${ana.id}`)).body;
    assert.equal(other.emailVerified, undefined);
  });

  for (const [field, value] of [
    ['bio', 'x'.repeat(301)],
    ['customStatus', 'x'.repeat(51)],
    ['pronouns', 'x'.repeat(51)],
    ['name', '   '],
    ['birthday', '2000-13-01'],
    ['primaryColor', 'red; background: url(x)'],
    ['avatarUrl', 'javascript:alert(1)'],
    ['socialLinks', [{ platform: 'custom', url: 'javascript:alert(1)' }]],
    ['socialLinks', Array.from({ length: 11 }, () => ({ platform: 'custom', url: 'https://a.invalid' }))],
    ['profileEffectOpacity', 101],
  ] as const) {
    test(`refuses ${field} = ${JSON.stringify(value).slice(0, 40)}`, async () => {
      const user = newUser(`bad_${field}_${Math.random().toString(16).slice(2, 8)}`);
      const answer = await call(user, 'POST', '/update_profile', { [field]: value });
      assert.equal(answer.status, 400);
      assert.equal(answer.body.error, 'INVALID_PROFILE');
    });
  }
});

describe('profile uploads', () => {
  test('an uploaded avatar is served back at the address answered', async () => {
    const ana = newUser('ana_upload');
    const answer = await upload(ana, 'avatar', PNG, 'image/png');
    assert.equal(answer.status, 200, JSON.stringify(answer.body));
    const url = answer.body.url as string;
    assert.ok(url.startsWith(`${server.url}/files/profile/`), url);
    const served = await fetch(url);
    assert.equal(served.headers.get('content-type'), 'image/png');
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);
  });

  for (const [kind, size, type, status, error] of [
    ['avatar', 2 * 1024 * 1024 + 1, 'image/png', 413, 'FILE_TOO_LARGE'],
    ['banner', 5 * 1024 * 1024 + 1, 'image/jpeg', 413, 'FILE_TOO_LARGE'],
    ['banner', 100, 'image/svg+xml', 400, 'INVALID_FILE_TYPE'],
    ['profile-effect', 100, 'image/png', 400, 'INVALID_FILE_TYPE'],
  ] as const) {
    test(`${kind}: ${type} of ${size} bytes is refused with ${error}`, async () => {
      const answer = await upload(newUser(`up_${Math.random().toString(16).slice(2, 10)}`), kind, Buffer.alloc(size, 1), type);
      assert.equal(answer.status, status);
      assert.equal(answer.body.error, error);
    });
  }

  test('a form without the field "file", or no form, is refused', async () => {
    const ana = newUser('ana_nofile');
    assert.equal((await upload(ana, 'avatar', PNG, 'image/png', 'picture')).body.error, 'NO_FILE');
    assert.equal((await call(ana, 'POST', '/files/upload/avatar', { file: 'x' })).body.error, 'NO_FILE');
  });

  test('a stored file of an unknown id is not found', async () => {
    assert.equal((await fetch(`${server.url}/files/profile/${'0'.repeat(24)}`)).status, 404);
  });
});

describe('e-mail change', () => {
  test('needs the current password and a free address', async () => {
    const ana = newUser('ana_mail');
    newUser('ben_mail');
    server.world.auth.setPassword(ana.id, 'correct horse');
    const change = (newEmail: string, currentPassword: string) =>
      call(ana, 'POST', '/user/change_email', { userId: ana.id, newEmail, currentPassword });
    assert.equal((await change('new@example.invalid', 'wrong')).body.error, 'INVALID_CURRENT_PASSWORD');
    assert.equal((await change('ben_mail@example.invalid', 'correct horse')).body.error, 'EMAIL_EXISTS');
    assert.equal((await change('not an address', 'correct horse')).body.error, 'INVALID_EMAIL');
    const done = await change('new@example.invalid', 'correct horse');
    assert.equal(done.status, 200);
    assert.equal(server.world.users.get(ana.id)?.email, 'new@example.invalid');
  });

  test('refuses to change another user', async () => {
    const ana = newUser('ana_other');
    const ben = newUser('ben_other');
    server.world.auth.setPassword(ana.id, 'correct horse');
    const answer = await call(ana, 'POST', '/user/change_email', {
      userId: ben.id,
      newEmail: 'x@example.invalid',
      currentPassword: 'correct horse',
    });
    assert.equal(answer.status, 403);
  });
});
