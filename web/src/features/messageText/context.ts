// What the renderer's element table reads for one message: its tokens and the host's callbacks,
// through a ref so a new set of callbacks does not rebuild the Markdown tree.
import { createContext, useContext, type RefObject } from 'react';
import type { Token } from './tokens';
import type { MarkdownRendererProps } from './types';

export type HostCallbacks = Pick<
  MarkdownRendererProps,
  'mentions' | 'onUserMention' | 'onChannelMention' | 'channelResolver' | 'roleResolver'
>;

export interface RenderContext {
  tokens: readonly Token[];
  host: RefObject<HostCallbacks>;
}

export const RendererContext = createContext<RenderContext>({ tokens: [], host: { current: {} } });

export function useRenderContext(): RenderContext {
  return useContext(RendererContext);
}
