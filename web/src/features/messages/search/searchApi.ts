// One search request of the panel and its answer in the shape the rows draw.
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { errorText } from '../../../lib/result';
import { PAGE_SIZE, type SearchRequest } from './query';

export interface SearchScope {
  channelId?: string | null;
  serverId?: string | null;
  /** Set for a direct conversation. */
  dmUserId?: string | null;
}

export interface SearchResult {
  id: string;
  channelId: string | null;
  channelName: string | null;
  content: string;
  createdAt: string;
  attachmentCount: number;
  senderName: string;
  senderAvatar: string | null;
  senderUsername: string | null;
}

export type SearchAnswer = { success: true; results: SearchResult[]; total: number } | { success: false; error: string };

type Row = Record<string, unknown>;
const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

export function normaliseResult(raw: Row): SearchResult {
  const author = (typeof raw.author === 'object' && raw.author !== null ? raw.author : {}) as Row;
  return {
    id: String(raw.id ?? raw.$id ?? ''),
    channelId: text(raw.channelId),
    channelName: text(raw.channelName),
    content: typeof raw.content === 'string' ? raw.content : '',
    createdAt: typeof raw.createdAt === 'string' ? raw.createdAt : '',
    attachmentCount: Array.isArray(raw.attachments) ? raw.attachments.length : 0,
    senderName: text(author.displayName) ?? text(author.name) ?? 'Unknown User',
    senderAvatar: text(author.avatarUrl),
    senderUsername: text(author.username),
  };
}

export function searchUrl(scope: SearchScope, request: SearchRequest, page: number): string {
  const params = new URLSearchParams();
  params.set('q', request.q);
  if (scope.dmUserId) params.set('user_id', scope.dmUserId);
  else if (scope.channelId) params.set('channel_id', scope.channelId);
  else if (scope.serverId) params.set('server_id', scope.serverId);
  params.set('limit', String(PAGE_SIZE));
  params.set('offset', String((page - 1) * PAGE_SIZE));
  params.set('sort', request.sort);
  for (const [name, value] of request.params) params.append(name, value);
  const base = scope.dmUserId ? API_ENDPOINTS.SEARCH_DM : API_ENDPOINTS.SEARCH_MESSAGES;
  return `${base}?${params}`;
}

export async function runSearch(scope: SearchScope, request: SearchRequest, page: number, signal: AbortSignal): Promise<SearchAnswer> {
  try {
    const answer = (await apiFetch(searchUrl(scope, request, page), { signal, cache: 'no-store' })) as Row;
    const list = Array.isArray(answer.messages) ? answer.messages : Array.isArray(answer.results) ? answer.results : [];
    const results = (list as Row[]).map(normaliseResult);
    const total = typeof answer.total === 'number' ? answer.total : typeof answer.totalCount === 'number' ? answer.totalCount : results.length;
    return { success: true, results, total };
  } catch (error) {
    return { success: false, error: errorText(error, 'Search failed') };
  }
}
