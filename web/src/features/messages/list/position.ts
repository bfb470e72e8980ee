// The list's position rules as plain functions of scroll metrics, so they are tested without layout.
import type { ScrollPosition } from '../types';

/** Hysteresis: leaving the bottom takes 100 px, coming back takes less than 30 px. */
export const LEAVE_BOTTOM_PX = 100;
export const REACH_BOTTOM_PX = 30;
export const PAGE_TRIGGER_PX = 300;

export function distanceToBottom(scrollHeight: number, scrollTop: number, clientHeight: number): number {
  return scrollHeight - scrollTop - clientHeight;
}

export function nextAtBottom(wasAtBottom: boolean, distance: number): boolean {
  return wasAtBottom ? distance < LEAVE_BOTTOM_PX : distance < REACH_BOTTOM_PX;
}

export type FirstPosition =
  | { kind: 'leave' }
  | { kind: 'offset'; top: number }
  | { kind: 'divider' }
  | { kind: 'bottom' };

export interface FirstPositionInput {
  hasNewer: boolean;
  remembered: ScrollPosition | null;
  scrollHeight: number;
  hasUnreadDivider: boolean;
}

/** A remembered offset is stale when the content it was taken on is gone or changed by half. */
export function isStale(remembered: ScrollPosition, scrollHeight: number): boolean {
  return (
    remembered.scrollOffset > scrollHeight ||
    Math.abs(scrollHeight - remembered.scrollSize) > scrollHeight / 2
  );
}

export function firstPosition({ hasNewer, remembered, scrollHeight, hasUnreadDivider }: FirstPositionInput): FirstPosition {
  if (hasNewer) return { kind: 'leave' };
  if (remembered && !remembered.isAtBottom) {
    return isStale(remembered, scrollHeight) ? { kind: 'bottom' } : { kind: 'offset', top: remembered.scrollOffset };
  }
  if (!remembered && hasUnreadDivider) return { kind: 'divider' };
  return { kind: 'bottom' };
}

/** Where the list stood before older messages were put above. */
export interface PrependAnchor {
  scrollTop: number;
  scrollHeight: number;
  anchorKey: string | null;
  anchorOffsetTop: number;
}

/**
 * How far to move the offset once the older messages are in: by the anchor's own move when it is
 * still shown, else by the growth of the content.
 */
export function prependShift(anchor: PrependAnchor, anchorOffsetTop: number | null, scrollHeight: number): number {
  if (anchorOffsetTop !== null) return anchorOffsetTop - anchor.anchorOffsetTop;
  const growth = scrollHeight - anchor.scrollHeight;
  return growth > 0 ? growth : 0;
}
