// The rail's pins and order of the signed-in user, kept per user in localStorage, and the server
// list the rail last saw. Until the first hydrated list after SESSION_READY there is no baseline:
// servers seen then are the user's existing ones, not new ones to pin.
import { proxy } from 'valtio';
import { createStoreHook } from '../../lib/storeHook';
import { insertAt, moveWithin, orderedServers, pinsAfterListChange, splitRail, type RailSplit } from './rail';
import { readIdList, writeJson } from './storage';

export const pinsKey = (userId: string) => `pinnedServers_${userId}`;
export const orderKey = (userId: string) => `serverOrder_${userId}`;

interface RailState {
  userId: string | null;
  pins: string[];
  order: string[];
  /** The server ids of the last list seen; null before the session's first hydration. */
  known: string[] | null;
}

export const railState = proxy<RailState>({ userId: null, pins: [], order: [], known: null });

export const useRailStore = createStoreHook(railState);

function loadUser(userId: string): void {
  if (railState.userId === userId) return;
  railState.userId = userId;
  railState.pins = readIdList(pinsKey(userId));
  railState.order = readIdList(orderKey(userId));
  railState.known = null;
}

function savePins(pins: string[]): void {
  railState.pins = pins;
  if (railState.userId) writeJson(pinsKey(railState.userId), pins);
}

function saveOrder(order: string[]): void {
  railState.order = order;
  if (railState.userId) writeJson(orderKey(railState.userId), order);
}

/** The session's first hydrated server list: the baseline later lists are compared with. */
export function railSessionReady(userId: string, serverIds: readonly string[]): void {
  loadUser(userId);
  if (railState.known === null) railState.known = [...serverIds];
  else railServersChanged(serverIds);
}

/** A later server list: servers the rail has not seen go to the front of the pins. */
export function railServersChanged(serverIds: readonly string[]): void {
  const previous = railState.known;
  if (previous === null) return;
  const pins = pinsAfterListChange(previous, serverIds, railState.pins, railState.order);
  railState.known = [...serverIds];
  if (pins.join() !== railState.pins.join()) savePins(pins);
}

export function railSplit(serverIds: readonly string[], pins: readonly string[], order: readonly string[]): RailSplit {
  return splitRail(orderedServers(serverIds, order), pins);
}

function current(serverIds: readonly string[]): RailSplit {
  return railSplit(serverIds, railState.pins, railState.order);
}

/** A rail server dropped at gap `to`: the rail takes the new order, the drawer follows it. */
export function moveRailServer(serverIds: readonly string[], id: string, to: number): void {
  const { rail, drawer } = current(serverIds);
  const next = moveWithin(rail, id, to);
  savePins(next);
  saveOrder([...next, ...drawer]);
}

/** A drawer server dropped at gap `at` of the rail. */
export function pinServerAt(serverIds: readonly string[], id: string, at: number): void {
  const { rail } = current(serverIds);
  savePins(insertAt(rail, id, at));
}

/** "Pin to sidebar": to the front of the rail. */
export function pinServer(serverIds: readonly string[], id: string): void {
  pinServerAt(serverIds, id, 0);
}

/** Into the drawer. */
export function unpinServer(serverIds: readonly string[], id: string): void {
  const { rail } = current(serverIds);
  savePins(rail.filter((entry) => entry !== id));
}

export function resetRail(): void {
  Object.assign(railState, { userId: null, pins: [], order: [], known: null });
}
