// The peer of the conversation: its profile, else the user cache; and how the user stands with it.
import { useEffect, useState } from 'react';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { isRecord, text } from '../../lib/guards';
import { createLogger } from '../../lib/logger';
import { getUserById } from '../auth';
import { messageState, setActiveChannel, updateReadStatus } from '../messages';
import { getFriendshipStatus, useFriendStore } from '../social';

const logger = createLogger('useRecipientManager');

const BUFFER_POLL_MS = 100;
const BUFFER_WAIT_MS = 10_000;

export interface Recipient {
  id: string;
  name: string;
  username: string;
  status: 'online' | 'offline';
  avatarUrl: string;
  bio: string;
}

export const PLACEHOLDER: Recipient = { id: '', name: '', username: '', status: 'offline', avatarUrl: '', bio: '' };

function fromUser(user: Record<string, unknown>, peerId: string): Recipient {
  return {
    id: peerId,
    name: text(user.name) || 'Unknown User',
    username: text(user.username),
    status: user.isOnline === true ? 'online' : 'offline',
    avatarUrl: text(user.avatarUrl),
    bio: text(user.bio),
  };
}

async function loadPeer(peerId: string): Promise<Recipient | null> {
  try {
    const answer = await apiFetch<Record<string, unknown>>(`${API_ENDPOINTS.USER_PROFILE}?userId=${encodeURIComponent(peerId)}`);
    const user = isRecord(answer.user) ? answer.user : text(answer.id) || text(answer.$id) ? answer : null;
    if (user) return fromUser(user, peerId);
  } catch (error) {
    logger.warn('Error fetching recipient profile:', error);
  }
  try {
    const user = await getUserById(peerId);
    return user ? fromUser(user as unknown as Record<string, unknown>, peerId) : null;
  } catch (error) {
    logger.warn('All fallbacks failed:', error);
    return null;
  }
}

function bufferReady(peerId: string, cancelled: () => boolean): Promise<void> {
  const started = Date.now();
  return new Promise((resolve) => {
    const check = () => {
      if (cancelled() || messageState.channels[peerId]?.ready || Date.now() - started >= BUFFER_WAIT_MS) resolve();
      else setTimeout(check, BUFFER_POLL_MS);
    };
    check();
  });
}

export interface RecipientState {
  recipient: Recipient | null;
  isLoadingRecipient: boolean;
  isInitialLoadComplete: boolean;
  error: string | null;
  setError: (error: string | null) => void;
}

export function useRecipientManager(peerId: string): RecipientState {
  const [recipient, setRecipient] = useState<Recipient | null>(null);
  const [loading, setLoading] = useState(true);
  const [complete, setComplete] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let cancelled = false;
    setRecipient(null);
    setError(null);
    setLoading(true);
    setComplete(false);
    void (async () => {
      try {
        setActiveChannel(peerId, true);
        const [peer] = await Promise.all([
          loadPeer(peerId).then((found) => {
            if (cancelled) return found;
            if (found) setRecipient(found);
            else setError('Failed to load user information');
            setLoading(false);
            return found;
          }),
          bufferReady(peerId, () => cancelled),
        ]);
        if (cancelled) return;
        setComplete(true);
        if (peer) void updateReadStatus(peerId).catch(() => undefined);
      } catch (failure) {
        if (cancelled) return;
        logger.error('Error in resetAndFetchMessages:', failure);
        setError('Failed to load messages. Please check your connection.');
        setLoading(false);
        setComplete(true);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [peerId]);

  return { recipient, isLoadingRecipient: loading, isInitialLoadComplete: complete, error, setError };
}

/** The user's standing with the peer, fetched again whenever the friend lists change size. */
export function useRelationship(peerId: string): [string | null, () => void] {
  const [status, setStatus] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const size = useFriendStore(
    (store) => store.friends.length + store.blockedUsers.length + store.pendingRequests.length + store.sentRequests.length,
  );
  useEffect(() => setStatus(null), [peerId]);
  useEffect(() => {
    let cancelled = false;
    void getFriendshipStatus(peerId).then((answer) => {
      if (!cancelled) setStatus(answer);
    });
    return () => {
      cancelled = true;
    };
  }, [peerId, size, round]);
  return [status, () => setRound((n) => n + 1)];
}

export const isFriendStatus = (status: string | null) => status === 'friends' || status === 'self';
export const isBlockedStatus = (status: string | null) => status === 'blocked' || status === 'blocked_by';

