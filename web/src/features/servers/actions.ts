// Server actions. Each answers a result record and never throws.
import { t } from '@lingui/core/macro';
import { ref } from 'valtio';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_BACKEND, API_ENDPOINTS } from '../../lib/api/endpoints';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { makeNonce } from '../../lib/nonces';
import { pathSegment } from '../../lib/paths';
import type { Channel, Server } from '../../lib/records/types';
import { signedInUserId } from '../auth';
import { setPermissionSeeds } from '../permissions';
import { app } from '../../lib/appPort';
import { ports } from './ports';
import { fetchChannels } from './channelActions';
import { hydrateServerEntry } from './hydration';
import { memberActions } from './memberActions';
import {
  channelsOf,
  initialServerState,
  ownDeletedServers,
  serverPendingNonces,
  serverStoreState as state,
} from './state';
import { nonEmptyText, type Raw } from '../../lib/guards';
import { errorText, type Result } from '../../lib/result';
import { serverJoinAnswerSchema } from '../../lib/records/answerSchemas';

const logger = createLogger('serverActions');

const NARROW_VIEWPORT_PX = 768;

function markLoaded(serverId: string): void {
  state._loadedServers = new Set([...state._loadedServers, serverId]);
}

function setChannelsIfCurrent(serverId: string): void {
  if (state.currentServer?.id === serverId) state.channels = channelsOf(serverId);
}

/** Takes a server out of the list; when it was current, clears the selection and goes home. */
export function removeServerLocally(serverId: string, clearMembers = false): boolean {
  const wasCurrent = state.currentServer?.id === serverId;
  state.servers = state.servers.filter((server) => server.id !== serverId);
  if (wasCurrent) {
    state.currentServer = null;
    state.channels = [];
    if (clearMembers) {
      state.serverMembers = [];
      state.filteredMembers = [];
    }
    app().navigateTo('/app');
  }
  return wasCurrent;
}

function mergeIntoServer(serverId: string, changes: Partial<Server>): void {
  state.servers = state.servers.map((server) =>
    server.id === serverId ? { ...server, ...changes } : server,
  );
  if (state.currentServer?.id === serverId) {
    state.currentServer = { ...state.currentServer, ...changes };
  }
}

export function setCurrentServer(server: Server | null): void {
  if (server === null) {
    state.currentServer = null;
    state.channels = [];
    return;
  }
  if (state.currentServer?.id === server.id) return;
  if (app().viewportWidth() < NARROW_VIEWPORT_PX) state.currentChannel = null;
  state.currentServer = server;
  state.channels = channelsOf(server.id);
  if (!state._loadedServers.has(server.id)) {
    void loadServerData(server.id).then(() => setChannelsIfCurrent(server.id));
  }
}

export async function loadServerData(serverId: string): Promise<void> {
  if (state._loadedServers.has(serverId)) {
    setChannelsIfCurrent(serverId);
    return;
  }
  if (channelsOf(serverId).length > 0) {
    markLoaded(serverId);
    return;
  }
  try {
    const channels: Channel[] = await fetchChannels(serverId, true);
    if (channels.length === 0) {
      logger.warn(`No channels loaded for server ${serverId}`);
      return;
    }
    markLoaded(serverId);
    setChannelsIfCurrent(serverId);
  } catch (error) {
    logger.error(`Failed to load server data for ${serverId}:`, error);
  }
}

export async function getServerById(serverId: string): Promise<Server | null> {
  try {
    return await apiFetch<Server>(`${API_BACKEND}/discover/server/${pathSegment(serverId)}`);
  } catch (error) {
    logger.error(`Failed to fetch server ${serverId}:`, error);
    return null;
  }
}

export async function updateServer(serverId: string, changes: Partial<Server>): Promise<Result> {
  state.isLoading = true;
  // The echo of this change carries the nonce and is dropped, whichever arrives first.
  const nonce = makeNonce(clock.now());
  serverPendingNonces.add(nonce);
  try {
    await apiFetch(API_ENDPOINTS.UPDATE_SERVER, {
      method: 'POST',
      body: { ...changes, server_id: serverId, nonce },
    });
    mergeIntoServer(serverId, changes);
    return { success: true };
  } catch (error) {
    serverPendingNonces.remove(nonce);
    const message = errorText(error, 'Failed to update server');
    state.error = message;
    return { success: false, error: message };
  } finally {
    state.isLoading = false;
  }
}

interface InviteAnswer {
  success?: boolean;
  message?: string;
  has_invite_code?: boolean;
  invite_code?: string;
  invite_code_expires?: string | null;
  invite_link?: string;
  is_expired?: boolean;
}

function inviteLinkOf(answer: InviteAnswer): string {
  return answer.invite_link ?? '';
}

export async function generateInviteCode(serverId: string) {
  try {
    const answer = await apiFetch<InviteAnswer>(API_ENDPOINTS.REFRESH_INVITE_CODE, {
      method: 'POST',
      body: { server_id: serverId },
    });
    if (!answer.success) throw new Error(answer.message || 'Failed to generate invite code');
    mergeIntoServer(serverId, {
      inviteCode: answer.invite_code,
      inviteCodeExpires: answer.invite_code_expires ?? null,
    });
    return {
      success: true,
      inviteLink: inviteLinkOf(answer),
      inviteCode: answer.invite_code ?? '',
      inviteCodeExpires: answer.invite_code_expires ?? '',
    };
  } catch (error) {
    return { success: false, error: errorText(error, 'Failed to generate invite code') };
  }
}

export async function getInviteCode(serverId: string) {
  try {
    const query = new URLSearchParams({ server_id: serverId });
    const answer = await apiFetch<InviteAnswer>(`${API_ENDPOINTS.GET_INVITE_CODE}?${query}`);
    if (answer.has_invite_code === false) return { success: true, hasInviteCode: false };
    if (state.currentServer?.id === serverId) {
      state.currentServer = {
        ...state.currentServer,
        inviteCode: answer.invite_code,
        inviteCodeExpires: answer.invite_code_expires ?? null,
      };
    }
    return {
      success: true,
      hasInviteCode: true,
      inviteLink: inviteLinkOf(answer),
      inviteCode: answer.invite_code ?? '',
      inviteCodeExpires: answer.invite_code_expires ?? '',
      isExpired: answer.is_expired ?? false,
    };
  } catch (error) {
    return { success: false, error: errorText(error, 'Failed to get invite code') };
  }
}

export interface NewServer {
  name: string;
  description?: string;
  type?: 'public' | 'private';
  icon?: string | null;
}

export async function createServer(input: NewServer) {
  const userId = signedInUserId();
  if (!userId) {
    const error = 'You must be logged in to create a server';
    state.error = error;
    return { success: false, error };
  }
  state.isLoading = true;
  try {
    const answer = await apiFetch(API_ENDPOINTS.CREATE_SERVER, {
      method: 'POST',
      schema: serverJoinAnswerSchema,
      body: {
        name: input.name,
        description: input.description ?? '',
        type: input.type ?? 'public',
        icon: input.icon ?? null,
      },
    });
    const serverId = nonEmptyText(answer.server_id);
    if (answer.success !== true || !serverId)
      throw new Error('Server ID not returned from backend');
    let server: Server;
    if (answer.server_ready) {
      hydrateServerEntry(serverId, answer.server_ready);
      server = state.servers.find((s) => s.id === serverId) as Server;
      setCurrentServer(server);
    } else {
      const now = new Date(clock.now()).toISOString();
      server = {
        id: serverId,
        name: input.name,
        description: input.description ?? '',
        type: input.type ?? 'public',
        icon: input.icon ?? null,
        banner: '',
        category: '',
        tags: [],
        ownerId: userId,
        members: [userId],
        additional_admins: [],
        banned_users: [],
        inviteCode: nonEmptyText(answer.invite_code) ?? '',
        inviteCodeExpires: (answer.invite_code_expires as string | undefined) ?? null,
        createdAt: now,
        updatedAt: now,
      };
      state.servers = [...state.servers, server];
      setCurrentServer(server);
      setPermissionSeeds({
        [serverId]: {
          ownerId: userId,
          additionalAdmins: [],
          roles: [],
          myRoleIds: [],
          channelOverwrites: {},
        },
      });
    }
    return { success: true, serverId, server };
  } catch (error) {
    const message = errorText(error, 'Server creation failed');
    state.error = message;
    return { success: false, error: message };
  } finally {
    state.isLoading = false;
  }
}

function joinErrorText(error: unknown): string {
  return ports().invites.formatJoinError(error) ?? errorText(error, 'Failed to join server');
}

export async function joinServerByInvite(codeOrServerId: string, byServerId = false) {
  try {
    const body = byServerId
      ? { server_id: codeOrServerId, join_type: 'server_id' }
      : { invite_code: codeOrServerId, join_type: 'invite_code' };
    const answer = await apiFetch(API_ENDPOINTS.JOIN_SERVER_BY_INVITE, {
      method: 'POST',
      body,
      schema: serverJoinAnswerSchema,
    });
    const serverId =
      nonEmptyText(answer.server_id) ?? nonEmptyText(answer.serverId) ?? (byServerId ? codeOrServerId : null);
    if (serverId) {
      let hydrated = false;
      if (answer.server_ready) {
        try {
          hydrateServerEntry(serverId, answer.server_ready);
          hydrated = true;
        } catch (error) {
          logger.error('Hydrating the joined server failed:', error);
        }
      }
      if (!hydrated) await joinFallback(serverId);
    }
    return { success: true, data: answer };
  } catch (error) {
    return { success: false, error: joinErrorText(error) };
  }
}

export interface JoinedServer {
  id: string;
  name: string;
  screeningEnabled: boolean;
  screeningRules?: string;
  screeningTerms?: string;
}

/** A server joined through an invite, as the join answer names it; kept only when not yet listed. */
export function addJoinedServer(joined: JoinedServer): void {
  if (state.servers.some((server) => server.id === joined.id)) return;
  const server: Server = {
    ...joined,
    description: '',
    icon: null,
    banner: '',
    ownerId: '',
    type: 'public',
    category: '',
    tags: [],
  };
  state.servers = [...state.servers, server];
}

async function joinFallback(serverId: string): Promise<void> {
  const server = await getServerById(serverId);
  if (server && !state.servers.some((s) => s.id === serverId)) {
    state.servers = [...state.servers, server];
  }
  await fetchChannels(serverId, true);
  markLoaded(serverId);
}

export async function leaveServer(serverId: string) {
  if (!signedInUserId()) return { success: false, error: 'User not authenticated' };
  try {
    const answer = await apiFetch<Raw>(API_ENDPOINTS.LEAVE_SERVER, {
      method: 'POST',
      body: { server_id: serverId },
    });
    if (answer.success === false) {
      return { success: false, error: nonEmptyText(answer.message) ?? 'Failed to leave server' };
    }
    // The page that opens next picks the current server.
    state.servers = state.servers.filter((server) => server.id !== serverId);
    if (state.currentServer?.id === serverId) app().navigateTo('/app');
    return { success: true, message: nonEmptyText(answer.message) ?? 'Successfully left the server' };
  } catch (error) {
    return { success: false, error: errorText(error, 'Failed to leave server') };
  }
}

export async function deleteServer(serverId: string): Promise<Result> {
  const nonce = makeNonce(clock.now());
  serverPendingNonces.add(nonce);
  ownDeletedServers.add(serverId);
  const index = state.servers.findIndex((server) => server.id === serverId);
  const removed = index === -1 ? null : (state.servers[index] as Server);
  const previousCurrent = state.currentServer;
  const wasCurrent = previousCurrent?.id === serverId;
  state.servers = state.servers.filter((server) => server.id !== serverId);
  state.error = null;
  if (wasCurrent) {
    state.currentServer = null;
    state.channels = [];
    app().navigateTo('/app');
  }
  try {
    const answer = await apiFetch<Raw>(API_ENDPOINTS.DELETE_SERVER, {
      method: 'POST',
      body: { server_id: serverId, nonce },
    });
    if (answer.success !== true) throw new Error(nonEmptyText(answer.error) ?? 'Failed to delete server');
    return { success: true };
  } catch (error) {
    serverPendingNonces.remove(nonce);
    ownDeletedServers.delete(serverId);
    // Back at its old place, and current again when it was; an echo may have removed it since.
    if (removed && !state.servers.some((server) => server.id === serverId)) {
      const servers = [...state.servers];
      servers.splice(Math.min(index, servers.length), 0, removed);
      state.servers = servers;
      if (wasCurrent && state.currentServer === null) {
        state.currentServer = previousCurrent;
        state.channels = channelsOf(serverId);
      }
    }
    const message = errorText(error, 'Failed to delete server');
    state.error = message;
    return { success: false, error: message };
  }
}

export function kickMemberFromServer(serverId: string, userId: string): Promise<Result> {
  return memberActions.kickMember(serverId, userId);
}

export async function handleKickMember(userId: string): Promise<void> {
  const services = app();
  const serverId = state.currentServer?.id;
  if (!serverId) return;
  const confirmed = await services.showConfirm({
    title: t`Remove Member`,
    message: t`Are you sure you want to remove this member from the server?`,
    confirmText: t`Remove`,
  });
  if (!confirmed) return;
  const result = await kickMemberFromServer(serverId, userId);
  if (result.success) {
    state.filteredMembers = ref(state.filteredMembers.filter((member) => member.userId !== userId));
    state.serverMembers = ref(state.serverMembers.filter((member) => member.userId !== userId));
    state.totalMembers = Math.max(0, state.totalMembers - 1);
  } else {
    const reason = result.error ?? '';
    services.showError(t`Remove Member Failed`, t`Failed to remove member: ${reason}`);
  }
}

export function clearAllData(): void {
  Object.assign(state, {
    servers: [],
    channels: [],
    serverChannels: {},
    serverCategories: {},
    myMemberData: {},
    _loadedServers: new Set<string>(),
    currentServer: null,
    isLoading: false,
    error: null,
  });
}

/** Everything of the signed-in user, for a change of user. */
export function resetServerStore(): void {
  Object.assign(state, initialServerState());
  serverPendingNonces.clear();
  ownDeletedServers.clear();
}

export function initializeWithPersistedData(): void {
  const userId = signedInUserId();
  if (!userId) return;
  try {
    localStorage.removeItem(`brenic_read_status_${userId}`);
  } catch (error) {
    logger.debug('Removing the old read status failed:', error);
  }
  state.unreadCounts = {};
  state.serverUnreadTotals = {};
}

export const navigateToApp = () => app().navigateTo('/app');

export function navigateToServerChannel(serverId: string, channelId: string): void {
  app().navigateTo(`/servers/${pathSegment(serverId)}/channels/${pathSegment(channelId)}`);
}

export function onChannelNotificationClick(channel: Channel): void {
  navigateToServerChannel(channel.serverId, channel.id);
}

export const serverActions = {
  setCurrentServer,
  loadServerData,
  getServerById,
  updateServer,
  generateInviteCode,
  getInviteCode,
  createServer,
  joinServerByInvite,
  addJoinedServer,
  leaveServer,
  deleteServer,
  kickMemberFromServer,
  handleKickMember,
  clearAllData,
  initializeWithPersistedData,
  navigateToApp,
  navigateToServerChannel,
  onChannelNotificationClick,
};
