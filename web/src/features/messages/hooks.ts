// Views read the store through these; each reads only what it shows, so a view re-renders only
// when that changes (a buffer's messages are replaced whole, with its version).
import { useCallback } from 'react';
import { useSnapshot } from 'valtio';
import { dismissGap, messageState } from './state';
import type { ChannelBuffer, Message } from './types';

const EMPTY_LIST: readonly Message[] = Object.freeze([]);

type BufferView = ReturnType<typeof useSnapshot<ChannelBuffer>>;

function bufferOf(
  channels: ReturnType<typeof useSnapshot<typeof messageState>>['channels'],
  id: string | null,
): BufferView | null {
  if (id === null || !Object.hasOwn(channels, id)) return null;
  return channels[id] ?? null;
}

export function useActiveChannelId(): string | null {
  return useSnapshot(messageState).activeChannelId;
}

export function useActiveBuffer(): BufferView | null {
  const snap = useSnapshot(messageState);
  return bufferOf(snap.channels, snap.activeChannelId);
}

export function useChannelBuffer(id: string | null): BufferView | null {
  return bufferOf(useSnapshot(messageState).channels, id);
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
  const snap = useSnapshot(messageState);
  const id = snap.activeChannelId;
  const gapCount = bufferOf(snap.channels, id)?.gapCount ?? 0;
  const dismiss = useCallback(() => {
    if (id !== null) dismissGap(id);
  }, [id]);
  return { gapCount, dismiss };
}

export function useReplyState(): { replyMessages: Readonly<Record<string, Message>> } {
  const replies = useSnapshot(messageState).replyMessages;
  return { replyMessages: replies as Readonly<Record<string, Message>> };
}
