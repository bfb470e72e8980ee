import { describe, expect, it } from 'vitest';
import { config } from '../config';
import { pathSegment } from '../paths';
import { API_BACKEND, API_ENDPOINTS } from './endpoints';

type EndpointFn = (...ids: string[]) => string;

describe('API_ENDPOINTS', () => {
  it('has the 236 keys, read-only, every address on the REST base', () => {
    const entries = Object.entries(API_ENDPOINTS);
    expect(entries).toHaveLength(236);
    expect(Object.isFrozen(API_ENDPOINTS)).toBe(true);
    expect(API_BACKEND).toBe(config.apiBackend);
    for (const [, value] of entries) {
      const url = typeof value === 'string' ? value : (value as EndpointFn)('a', 'b', 'c');
      expect(url.startsWith(API_BACKEND)).toBe(true);
    }
  });

  it.each([
    ['BASE_URL', [], API_BACKEND],
    ['BACKEND_URL', [], API_BACKEND],
    ['USER_PROFILE', [], `${API_BACKEND}/get_profile`],
    ['AUTH_REFRESH', [], `${API_BACKEND}/api/auth/refresh`],
    ['AUTH_SESSION', ['s1'], `${API_BACKEND}/api/auth/sessions/s1`],
    ['FILES_UPLOAD_CHANNEL', ['s1', 'c1'], `${API_BACKEND}/files/upload/channel/s1/c1`],
    [
      'REACTION_CLEAR_EMOJI',
      ['c1', 'm1', '👍'],
      `${API_BACKEND}/api/channels/c1/messages/m1/reactions/%F0%9F%91%8D`,
    ],
    ['LANGUAGE_PACKS_CATALOG', ['p1'], `${API_BACKEND}/api/language-packs/browse/p1/catalog`],
  ] as const)('%s(%j) is %s', (key, args, url) => {
    const value = API_ENDPOINTS[key] as string | EndpointFn;
    expect(typeof value === 'string' ? value : value(...args)).toBe(url);
  });

  it.each(['../x', 'a/b', '%2F', 'a?b'])(
    'keeps the hostile id "%s" inside its own segment',
    (id) => {
      const url = new URL(API_ENDPOINTS.REACTION_CLEAR_EMOJI('c1', id, id));
      const segments = url.pathname.split('/');
      expect(url.search).toBe('');
      expect(segments.slice(0, 4)).toEqual(['', 'api', 'channels', 'c1']);
      expect(segments.slice(4)).toEqual([
        'messages',
        pathSegment(id),
        'reactions',
        pathSegment(id),
      ]);
      expect(decodeURIComponent(segments[5]!)).toBe(id);
    },
  );

  it('refuses an id that would climb out of its path', () => {
    expect(() => API_ENDPOINTS.UPDATE_CATEGORY('s1', '..')).toThrow(TypeError);
  });
});
