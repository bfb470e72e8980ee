// Store tests' requests: a signed-in user's id, and a fetch whose every request waits until the
// test answers it; plus the record factory of a server.
import { vi } from 'vitest';
import type { Server } from '../../../lib/records/types';

export const ME = 'u-me';

export interface Sent {
  path: string;
  query: URLSearchParams;
  body: Record<string, unknown>;
  answer(status: number, body: unknown): void;
}

export const sent: Sent[] = [];
export const invalidated: unknown[] = [];
export const queryClient = {
  invalidateQueries: (f: { queryKey: readonly unknown[] }) => invalidated.push(f.queryKey),
};
export const ctx = () => ({ userId: ME, queryClient });

export function holdRequests(): void {
  vi.stubGlobal(
    'fetch',
    (url: string, init: RequestInit) =>
      new Promise<Response>((resolve) => {
        const parsed = new URL(url);
        sent.push({
          path: parsed.pathname,
          query: parsed.searchParams,
          body: JSON.parse(String(init?.body ?? '{}')),
          answer: (status, body) =>
            resolve(
              new Response(JSON.stringify(body), {
                status,
                headers: { 'Content-Type': 'application/json' },
              }),
            ),
        });
      }),
  );
}

export function server(id: string, partial: Partial<Server> = {}): Server {
  return {
    id,
    name: `Server ${id}`,
    description: '',
    icon: null,
    banner: '',
    ownerId: ME,
    type: 'public',
    category: '',
    tags: [],
    ...partial,
  };
}
