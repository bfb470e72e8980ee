// Views read the store through these; each reads only what it shows, so a view re-renders only
// when that changes (a buffer's messages are replaced whole, with its version).
import { useCallback } from 'react';
import type { Snapshot } from 'valtio';
import { createStoreHook } from '../../lib/storeHook';
import { dismissGap, messageState, type MessageState } from './state';
import type { ChannelBuffer, Message } from './types';

const EMPTY_LIST: readonly Message[] = Object.freeze([]);

type BufferView = Snapshot<ChannelBuffer>;

export const useMessageStore = createStoreHook(messageState);

function bufferOf(channels: Readonly<MessageState['channels']>, id: string | null): BufferView | null {
  if (id === null || !Object.hasOwn(channels, id)) return null;
  return (channels[id] as BufferView | undefined) ?? null;
}

export function useActiveChannelId(): string | null {
  return useMessageStore((store) => store.activeChannelId);
}

export function useActiveBuffer(): BufferView | null {
  return useMessageStore((store) => bufferOf(store.channels, store.activeChannelId));
}

export function useChannelBuffer(id: string | null): BufferView | null {
  return useMessageStore((store) => bufferOf(store.channels, id));
}

// Message arrays and records are ref()-wrapped, so the snapshot hands back the stored ones.
export function useMessageList(): readonly Message[] {
  return (useActiveBuffer()?.messages as readonly Message[] | undefined) ?? EMPTY_LIST;
}

export interface MessageLoading {
  isLoading: boolean;
  isLoadingOlder: boolean;
  isLoadingNewer: boolean;
  hasMore: boolean;
  hasNewer: boolean;
  ready: boolean;
  fetchError: string | null;
}

export function useMessageLoading(): MessageLoading {
  const buffer = useActiveBuffer();
  return {
    isLoading: buffer?.isLoadingInitial ?? false,
    isLoadingOlder: buffer?.isLoadingOlder ?? false,
    isLoadingNewer: buffer?.isLoadingNewer ?? false,
    hasMore: buffer?.hasMoreBefore ?? true,
    hasNewer: buffer?.hasMoreAfter ?? false,
    ready: buffer?.ready ?? false,
    fetchError: buffer?.fetchError ?? null,
  };
}

export function useGapIndicator(): { gapCount: number; dismiss: () => void } {
  const { id, gapCount } = useMessageStore((store) => ({
    id: store.activeChannelId,
    gapCount: bufferOf(store.channels, store.activeChannelId)?.gapCount ?? 0,
  }));
  const dismiss = useCallback(() => {
    if (id !== null) dismissGap(id);
  }, [id]);
  return { gapCount, dismiss };
}

export function useReplyState(): { replyMessages: Readonly<Record<string, Message>> } {
  const replies = useMessageStore((store) => store.replyMessages);
  return { replyMessages: replies as Readonly<Record<string, Message>> };
}
