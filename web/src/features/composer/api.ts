// The composer's REST calls: the members search of a mention, uploads and the nickname command.
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { config } from '../../lib/config';
import { pathSegment } from '../../lib/paths';
import type { PersonLike } from './options';

interface MembersAnswer {
  data?: { members?: { userId?: string; id?: string; username?: string; name?: string; avatarUrl?: string }[] };
}

export async function searchMembers(serverId: string, search: string, signal: AbortSignal): Promise<PersonLike[]> {
  const query = new URLSearchParams({ search, limit: '8', page: '1' });
  const answer = await apiFetch<MembersAnswer>(`${config.apiBackend}/api/servers/${pathSegment(serverId)}/members?${query}`, { signal });
  return (answer.data?.members ?? []).flatMap((member) => {
    const id = member.userId ?? member.id;
    return id && member.username ? [{ id, username: member.username, name: member.name ?? null, avatarUrl: member.avatarUrl ?? null }] : [];
  });
}

export interface UploadedFile {
  id: string;
  url: string;
  filename: string;
  size: number;
  contentType: string;
}

export async function uploadFile(file: Blob, name: string, signal?: AbortSignal): Promise<UploadedFile> {
  const form = new FormData();
  form.append('file', file, name);
  const answer = await apiFetch<{ data: UploadedFile }>(`${config.apiBackend}/api/upload`, { method: 'POST', body: form, signal, retries: 0 });
  return answer.data;
}

export async function changeNickname(serverId: string, userId: string, nickname: string): Promise<void> {
  await apiFetch(API_ENDPOINTS.UPDATE_MEMBER_NICKNAME(serverId, userId), { method: 'PATCH', body: { nickname } });
}
