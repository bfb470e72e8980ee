// The window's title carries the unread total while signed in.
import { useEffect } from 'react';
import { documentTitle } from '../../features/frame';

export function useDocumentTitle(unreadTotal: number): void {
  useEffect(() => {
    document.title = documentTitle(unreadTotal);
  }, [unreadTotal]);
}
