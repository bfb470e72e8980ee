import { authed, type Route } from '../routes';
import { searchChannels, searchDirect } from './search';

export const searchRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/api/search/messages',
    handle: authed(({ world, userId, url }) => searchChannels(world, userId, url.searchParams)),
  },
  {
    method: 'GET',
    path: '/api/search/dm',
    handle: authed(({ world, userId, url }) => searchDirect(world, userId, url.searchParams)),
  },
];
