// The user's own typing signals for one conversation, and who else types there.
import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import { clock, type TimerHandle } from '../../lib/clock';
import { socketService } from '../../realtime/socketService';
import { serverStoreState } from '../servers';
import { subscribeTyping, typingUsersOf, type TypingUser } from './typing';

export const TYPING_THROTTLE_MS = 3_000;
export const TYPING_IDLE_MS = 5_000;

export interface TypingTarget {
  key: string;
  isDM: boolean;
  recipientId: string | null;
  serverId: string | null;
}

function startSignal(target: TypingTarget): void {
  if (target.isDM) {
    socketService.emit('startDMTyping', { recipientId: target.recipientId });
    return;
  }
  const nickname = target.serverId ? serverStoreState.myMemberData[target.serverId]?.nickname : undefined;
  socketService.emit('startTyping', {
    channelId: target.key,
    serverId: target.serverId,
    ...(nickname ? { displayName: nickname } : {}),
  });
}

function stopSignal(target: TypingTarget): void {
  if (target.isDM) socketService.emit('stopDMTyping', { recipientId: target.recipientId });
  else socketService.emit('stopTyping', { channelId: target.key, serverId: target.serverId });
}

const NOBODY: TypingUser[] = [];

export function useTypingUsers(key: string): TypingUser[] {
  const cache = useRef<{ key: string; users: TypingUser[]; stamp: string }>({ key: '', users: NOBODY, stamp: '' });
  const read = useCallback(() => {
    const users = typingUsersOf(key);
    const stamp = users.map((user) => `${user.userId}:${user.timestamp}:${user.userName}`).join('|');
    if (cache.current.key !== key || cache.current.stamp !== stamp) cache.current = { key, users: users.length ? users : NOBODY, stamp };
    return cache.current.users;
  }, [key]);
  return useSyncExternalStore(subscribeTyping, read);
}

export function useTyping(target: TypingTarget) {
  const typingUsers = useTypingUsers(target.key);
  const lastStart = useRef(0);
  const sent = useRef(false);
  const idle = useRef<TimerHandle | undefined>(undefined);
  const current = useRef(target);
  current.current = target;

  const stopTyping = useCallback(() => {
    clock.clearTimeout(idle.current);
    idle.current = undefined;
    if (!sent.current) return;
    sent.current = false;
    lastStart.current = 0;
    stopSignal(current.current);
  }, []);

  const sendTyping = useCallback(() => {
    const now = clock.now();
    if (now - lastStart.current >= TYPING_THROTTLE_MS) {
      lastStart.current = now;
      sent.current = true;
      startSignal(current.current);
    }
    clock.clearTimeout(idle.current);
    idle.current = clock.setTimeout(stopTyping, TYPING_IDLE_MS);
  }, [stopTyping]);

  const { key, isDM, recipientId, serverId } = target;
  useEffect(() => {
    const leaving = { key, isDM, recipientId, serverId };
    return () => {
      clock.clearTimeout(idle.current);
      idle.current = undefined;
      if (sent.current) stopSignal(leaving);
      sent.current = false;
      lastStart.current = 0;
    };
  }, [key, isDM, recipientId, serverId]);

  return { typingUsers, sendTyping, stopTyping, isAnyoneTyping: typingUsers.length > 0 };
}
