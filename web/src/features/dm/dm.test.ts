import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { activateEnglish } from '../../i18n/catalogs';
import { appPort } from '../../lib/appPort';
import { silentAppPort } from '../../lib/testing/silentApp';
import { bannerStyle, birthdayText, gameIconUrl, lastSeenText, panelBackground } from './profileStyle';
import { MAX_DM_FILE_BYTES, uploadDmFiles } from './sending';

describe('what other users\' profiles may put into CSS and addresses', () => {
  it.each([
    ['digits and 32 hex', '123456', 'a'.repeat(32), 'https://api/api/game-icon/123456/' + 'a'.repeat(32)],
    ['a path in the app id', '12/../x', 'a'.repeat(32), null],
    ['a short hash', '1', 'abc', null],
    ['a query in the hash', '1', `${'a'.repeat(31)}?`, null],
    ['no id', null, 'a'.repeat(32), null],
  ])('a game icon with %s', (_, appId, hash, url) => {
    expect(gameIconUrl('https://api', appId, hash)).toBe(url);
  });

  it('takes only validated colours, each as one property', () => {
    expect(panelBackground({ secondaryColor: '#112233' })).toBe('color-mix(in srgb, #112233 35%, var(--theme-bg-base))');
    expect(panelBackground({ secondaryColor: 'red; background: url(x)', primaryColor: '#abc' })).toBe(
      'color-mix(in srgb, #abc 20%, var(--theme-bg-base))',
    );
    expect(panelBackground({ primaryColor: 'var(--x)' })).toBeNull();
    expect(bannerStyle({ primaryColor: '#111', secondaryColor: '#222' })).toEqual({
      backgroundImage: 'linear-gradient(135deg, #111 0%, #222 100%)',
    });
    expect(bannerStyle({ bannerUrl: 'javascript:alert(1)', primaryColor: '#111' })).toEqual({ backgroundColor: '#111' });
    expect(bannerStyle({ accentColor: 'url(evil)' }).backgroundImage).toBe('linear-gradient(var(--theme-accent), var(--theme-bg-base))');
  });
});

describe('profile texts', () => {
  it.each([
    ['0000-03-09', 'March 9'],
    ['1990-12-01', 'December 1, 1990'],
    ['1990-13-01', null],
    ['soon', null],
  ])('birthday %s', (value, text) => expect(birthdayText(value)).toBe(text));

  const now = Date.parse('2026-03-20T12:00:00Z');
  it.each([
    ['', 'Unknown'],
    ['2026-03-20T11:59:30Z', 'Just now'],
    ['2026-03-20T11:55:00Z', '5m ago'],
    ['2026-03-20T09:00:00Z', '3h ago'],
    ['2026-03-18T12:00:00Z', '2d ago'],
    ['2026-03-01T12:00:00Z', 'Mar 1'],
  ])('last seen %s', (value, text) => expect(lastSeenText(value, now)).toBe(text));
});

describe('uploads to a conversation', () => {
  const posted: string[] = [];
  beforeEach(async () => {
    await activateEnglish();
    posted.length = 0;
    appPort.set(silentAppPort());
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      const file = (init.body as FormData).get('file') as File;
      posted.push(`${url} ${file.name} ${(init.headers as Record<string, string>).Authorization}`);
      return file.name === 'broken'
        ? new Response('{}', { status: 500 })
        : new Response(JSON.stringify({ url: `https://files/${file.name}` }), { status: 200 });
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  const sized = (name: string, size: number) => new File([new Uint8Array(size)], name);

  it('sends a file of exactly 10 MiB, refuses one byte more, and goes on after a failed one', async () => {
    const error = vi.spyOn(appPort.get(), 'showError');
    const addresses = await uploadDmFiles(
      'peer1',
      [sized('exact', MAX_DM_FILE_BYTES), sized('over', MAX_DM_FILE_BYTES + 1), sized('broken', 1), sized('small', 1)],
      'tok',
    );
    expect(addresses).toEqual(['https://files/exact', 'https://files/small']);
    expect(error).toHaveBeenCalledWith('File too large', 'Files must be under 10 MB.');
    expect(posted.map((line) => line.split(' ').slice(1).join(' '))).toEqual(['exact Bearer tok', 'broken Bearer tok', 'small Bearer tok']);
    expect(posted[0]).toContain('/files/upload/dm/peer1');
  });
});
