// A test page that drives apiFetch against a running local platform server; never part of the web
// client. ?api=<base> points the endpoint table's addresses at the server under test.
import { ApiError, apiFetch } from '../../lib/api/apiFetch';
import { API_BACKEND, API_ENDPOINTS } from '../../lib/api/endpoints';
import { bootRestPage } from '../bootBelowStores';

const base = new URLSearchParams(location.search).get('api') ?? API_BACKEND;
let token: string | null = null;
let nextToken: string | null = null;

bootRestPage({
  getJWT: () => token,
  refreshAccessToken: () => {
    token = nextToken;
    nextToken = null;
    return token;
  },
});

function profileUrl(userId: string): string {
  const url = `${API_ENDPOINTS.USER_PROFILE}?userId=${encodeURIComponent(userId)}`;
  return base + url.slice(API_BACKEND.length);
}

function outcomeText(error: unknown): string {
  return error instanceof ApiError ? `ApiError ${error.status}: ${error.message}` : String(error);
}

function show(text: string): string {
  const item = document.createElement('li');
  item.textContent = text;
  document.getElementById('results')?.append(item);
  return text;
}

const networkFetch = window.fetch;

// Its type, for the suites too: ./types.ts.
window.apiProbe = {
  setSession(current, refreshed = null) {
    token = current;
    nextToken = refreshed;
  },
  async profile(userId, options) {
    try {
      const profile = await apiFetch<{ username: string }>(profileUrl(userId), options);
      return show(`ok: ${profile.username}`);
    } catch (error) {
      return show(outcomeText(error));
    }
  },
  fetchProfile: (userId) => apiFetch(profileUrl(userId)),
  async plainProfile(userId, bearer) {
    const response = await fetch(profileUrl(userId), {
      headers: { Authorization: `Bearer ${bearer}` },
    });
    return response.json();
  },
  stubFetch(body) {
    window.fetch =
      body === null
        ? networkFetch
        : () =>
            Promise.resolve(
              new Response(body, { status: 200, headers: { 'Content-Type': 'application/json' } }),
            );
  },
};
