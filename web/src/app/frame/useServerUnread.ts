// Unread totals of servers as the rail and the drawer show them.
import { unreadActions, useServerStore } from '../../features/servers';

/** The unread total of some servers, re-read whenever a count or channel list changes. */
export function useServerUnread(ids: readonly string[]): number {
  return useServerStore((s) => {
    // Reading the fields subscribes the view to them; the count itself reads the live store.
    void s.unreadCounts;
    void s.serverUnreadTotals;
    void s.serverChannels;
    return ids.reduce((sum, id) => sum + unreadActions.getServerUnreadCount(id), 0);
  });
}
