// The request cache's client with the defaults every page shares.
import { QueryClient } from '@tanstack/react-query';

export function createRequestCache(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 120_000,
        gcTime: 300_000,
        retry: 2,
        refetchOnWindowFocus: false,
        refetchOnReconnect: false,
      },
      mutations: { retry: 1 },
    },
  });
}
