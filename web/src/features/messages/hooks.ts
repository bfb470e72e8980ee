// Views read the store through these; each reads only what it shows, so a view re-renders only
// when that changes. A buffer's view is made once per version, when a view first reads it: the
// store changes its arrays in place, so the view copies them.
import { useCallback, useSyncExternalStore } from 'react';
import { createStoreHook } from '../../lib/storeHook';
import { dismissGap, getBuffer, messageState, subscribeBuffer } from './state';
import type { ChannelBuffer, Message, SideBuffer } from './types';

const EMPTY_LIST: readonly Message[] = Object.freeze([]);

type SideView = Readonly<Omit<SideBuffer, 'messages'>> & { readonly messages: readonly Message[] };

/** A buffer as one version of it was: its arrays never change. */
export type BufferView = Readonly<Omit<ChannelBuffer, 'messages' | 'olderBuffer' | 'newerBuffer'>> & {
  readonly messages: readonly Message[];
  readonly olderBuffer: SideView;
  readonly newerBuffer: SideView;
};

export const useMessageStore = createStoreHook(messageState);

const views = new WeakMap<ChannelBuffer, BufferView>();

const sideView = (side: SideBuffer): SideView => ({ ...side, messages: [...side.messages] });

function viewOf(id: string | null): BufferView | null {
  const buffer = id === null ? undefined : getBuffer(id);
  if (!buffer) return null;
  const known = views.get(buffer);
  if (known && known.version === buffer.version) return known;
  const view: BufferView = Object.freeze({
    ...buffer,
    messages: [...buffer.messages],
    olderBuffer: sideView(buffer.olderBuffer),
    newerBuffer: sideView(buffer.newerBuffer),
  });
  views.set(buffer, view);
  return view;
}

const noSubscription = () => () => undefined;

export function useActiveChannelId(): string | null {
  return useMessageStore((store) => store.activeChannelId);
}

export function useChannelBuffer(id: string | null): BufferView | null {
  const subscribe = useCallback(
    (listener: () => void) => (id === null ? noSubscription() : subscribeBuffer(id, listener)),
    [id],
  );
  const read = useCallback(() => viewOf(id), [id]);
  return useSyncExternalStore(subscribe, read, read);
}

export function useActiveBuffer(): BufferView | null {
  return useChannelBuffer(useActiveChannelId());
}

export function useMessageList(): readonly Message[] {
  return useActiveBuffer()?.messages ?? EMPTY_LIST;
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
  const id = useActiveChannelId();
  const gapCount = useActiveBuffer()?.gapCount ?? 0;
  const dismiss = useCallback(() => {
    if (id !== null) dismissGap(id);
  }, [id]);
  return { gapCount, dismiss };
}

export function useReplyState(): { replyMessages: Readonly<Record<string, Message>> } {
  const replies = useMessageStore((store) => store.replyMessages);
  return { replyMessages: replies as Readonly<Record<string, Message>> };
}
