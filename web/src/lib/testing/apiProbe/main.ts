// A test page that drives apiFetch against a running local platform server. Built on its own
// (vite.probe.config.ts), never part of the web client. ?api=<base> points the endpoint table's
// addresses at the server under test, whose port is only known at run time.
import { ApiError, apiFetch, registerSession, type ApiFetchOptions } from '../../api/apiFetch';
import { API_BACKEND, API_ENDPOINTS } from '../../api/endpoints';

export interface ApiProbe {
  /** The token getJWT answers, and the one a refresh hands out next. */
  setSession(token: string | null, refreshed?: string | null): void;
  /** Fetches a user's profile and lists the outcome on the page; resolves to the listed text. */
  profile(userId: string, options?: Omit<ApiFetchOptions, 'signal'>): Promise<string>;
  /** The same call, unlisted: the benchmark's subject. */
  fetchProfile(userId: string): Promise<unknown>;
  /** Plain fetch of the same address: the benchmark's baseline. */
  plainProfile(userId: string, token: string): Promise<unknown>;
}

declare global {
  interface Window {
    apiProbe?: ApiProbe;
  }
}

const base = new URLSearchParams(location.search).get('api') ?? API_BACKEND;
let token: string | null = null;
let nextToken: string | null = null;

registerSession({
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
};
