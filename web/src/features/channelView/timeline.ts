// The channel's list items: the buffer's date and sender groups, with the older-page trigger
// first, the unread divider before the first group after the marker, and the newer-page trigger
// last while the server holds newer messages.
import { groupMessages, type ListItem, type Message } from '../messages';

export function timelineItems(messages: readonly Message[], unreadSince: number | null, hasNewer: boolean): ListItem[] {
  const items: ListItem[] = [{ type: 'load-more', key: 'load-more-trigger' }];
  let dividerPlaced = unreadSince === null;
  for (const item of groupMessages(messages)) {
    if (!dividerPlaced && item.type === 'messages') {
      const first = item.group.messages[0];
      if (first && Date.parse(first.createdAt) > unreadSince!) {
        items.push({ type: 'unread-divider', key: 'unread-divider' });
        dividerPlaced = true;
      }
    }
    items.push(item);
  }
  if (hasNewer) items.push({ type: 'load-more-newer', key: 'load-more-newer-trigger' });
  return items;
}

/** Every message id the list shows, in order (what "All" of the selection bar selects). */
export function shownMessageIds(messages: readonly Message[]): string[] {
  return messages.filter((message) => Boolean(message.createdAt)).map((message) => message.id);
}
