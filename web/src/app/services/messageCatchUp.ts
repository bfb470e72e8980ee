// The message buffers' catch-up that the root view owes: what arrived while the page was hidden
// for a while, the read acknowledgements still waiting when the page goes, and a clean slate for
// a new browser session.
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';

const logger = createLogger('MessageCatchUp');

/** A page hidden for longer than this may have missed messages the gateway did not replay. */
export const HIDDEN_CATCH_UP_MS = 2_000;

export interface MessageCatchUp {
  activeChannelId: () => string | null;
  fetchNewerOnReconnect: (id: string) => Promise<unknown>;
  flushPendingAcks: () => void;
}

/** Joins the page's visibility and unload to the buffers; answers the undo for tests. */
export function wireMessageCatchUp(buffers: MessageCatchUp): () => void {
  let hiddenAt: number | null = document.visibilityState === 'hidden' ? clock.now() : null;
  const onVisibility = () => {
    if (document.visibilityState === 'hidden') {
      hiddenAt = clock.now();
      return;
    }
    const away = hiddenAt === null ? 0 : clock.now() - hiddenAt;
    hiddenAt = null;
    const id = buffers.activeChannelId();
    if (away > HIDDEN_CATCH_UP_MS && id !== null) {
      buffers.fetchNewerOnReconnect(id).catch((error: unknown) => logger.debug('Catch-up after hiding failed:', error));
    }
  };
  const onUnload = () => buffers.flushPendingAcks();
  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('beforeunload', onUnload);
  return () => {
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('beforeunload', onUnload);
  };
}
