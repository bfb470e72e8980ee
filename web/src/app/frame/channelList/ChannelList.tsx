// The column beside the server rail on a server's page: the server's name and buttons, its
// categories with their channels, the people in voice channels, and the places where channels
// and categories are created, changed, deleted and moved.
import { t } from '@lingui/core/macro';
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { Button } from '../../../components/Button';
import { toast } from '../../../components/Toast';
import { callState, joinCall, leaveCall } from '../../../features/calls';
import {
  channelListPorts,
  createCategory,
  deleteCategory,
  groupChannels,
  occupantsOf,
  readCollapsed,
  toggled,
  updateCategory,
  useVoiceOccupancy,
  waitsForCategories,
  writeCollapsed,
  type ChannelGroup,
  type CollapseMap,
} from '../../../features/channelList';
import { checkPermission, useServerPermissions } from '../../../features/permissions';
import { categoryActions, channelActions, serverActions, serverStoreState, useServerStore } from '../../../features/servers';
import { UserInfoPanel } from '../../../features/userPanel';
import { signedInUserId } from '../../../features/auth';
import { fetchInitialMessages } from '../../../features/messages';
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { app } from '../../../lib/appPort';
import { clock } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { bHas, hasPermission, PERMISSIONS, type PermissionSet } from '../../../lib/permissions/permissions';
import { categoryAnswerSchema } from '../../../lib/records/answerSchemas';
import type { Channel, ChannelCategory, Server } from '../../../lib/records/types';
import { errorText } from '../../../lib/result';
import { ErrorBoundary } from '../../boot/ErrorBoundary';
import { openModal } from '../../services/modals';
import { navigateTo } from '../../services/navigation';
import { useIsMobile } from '../useIsMobile';
import { CategoryDialog, CreateChannelDialog } from './dialogs';
import { Glyph } from './icons';
import { openCategoryMenu, openChannelMenu } from './menus';
import { ChannelButton, isVoiceLike } from './rows';
import { useChannelDragDrop, type ChannelDragDrop } from './useChannelDragDrop';
import './channelList.css';

const logger = createLogger('ChannelList');

const LOADING_MS = 2_000;
const CATEGORY_FETCH_MS = 3_000;
const CLICK_GAP_MS = 100;
const EMPTY: readonly never[] = [];
const PREFETCHED = 3;
const PREFETCH_MS = 1_000;
const PREFETCH_GAP_MS = 500;

export interface ChannelListProps {
  onChannelSelect: (channel: Channel | null) => void;
  currentServer: Pick<Server, 'id' | 'name' | 'ownerId' | 'description'> | null;
  serverId: string;
  width?: number;
}

interface Rights {
  canManageChannels: boolean;
  mayArrange: boolean;
  mayManageChannel: (channel: Channel) => boolean;
  locked: (channel: Channel) => boolean;
}

const anyOf = (set: PermissionSet, ...flags: PermissionSet[]) => flags.some((flag) => bHas(set, flag));

/** Until the permission cache arrives only the owner may arrange. */
function useRights(serverId: string, ownerId: string | undefined): Rights {
  const { data } = useServerPermissions(serverId);
  const owner = ownerId !== undefined && ownerId === signedInUserId();
  return useMemo((): Rights => {
    if (!data) {
      return { canManageChannels: owner, mayArrange: owner, mayManageChannel: () => owner, locked: () => false };
    }
    const server = data.serverPermissions;
    const canManageChannels = hasPermission(server, PERMISSIONS.MANAGE_CHANNELS);
    const mayArrange = canManageChannels || anyOf(server, PERMISSIONS.MANAGE_CHANNELS, PERMISSIONS.ADMINISTRATOR);
    const ofChannel = (channel: Channel) => data.channelPermissions[channel.id];
    return {
      canManageChannels,
      mayArrange,
      mayManageChannel: (channel) => {
        if (mayArrange) return true;
        const set = ofChannel(channel);
        return set === undefined ? canManageChannels : anyOf(set, PERMISSIONS.MANAGE_CHANNELS, PERMISSIONS.ADMINISTRATOR);
      },
      locked: (channel) => {
        if (bHas(server, PERMISSIONS.MANAGE_SERVER)) return false;
        const set = ofChannel(channel);
        return set !== undefined && !bHas(set, PERMISSIONS.VIEW_CHANNELS);
      },
    };
  }, [data, owner]);
}

/** Collapsed categories of the server, read again when the server changes, written on every change. */
function useCollapsedCategories(serverId: string) {
  const [state, setState] = useState<{ serverId: string; map: CollapseMap }>(() => ({ serverId, map: readCollapsed(serverId) }));
  const current = state.serverId === serverId ? state.map : readCollapsed(serverId);
  if (state.serverId !== serverId) setState({ serverId, map: current });
  const toggle = (categoryId: string) => {
    const map = toggled(current, categoryId);
    writeCollapsed(serverId, map);
    setState({ serverId, map });
  };
  return { collapsed: current, toggle };
}

/** Loading while the server has no channels, and never longer than 2 s after it changed. */
function useLoading(serverId: string, hasChannels: boolean): boolean {
  const [timedOut, setTimedOut] = useState<string | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setTimedOut(serverId), LOADING_MS);
    return () => clearTimeout(timer);
  }, [serverId]);
  return !hasChannels && timedOut !== serverId;
}

/** Channels name categories the store does not hold: fetch them once, for at most 3 s. */
function useMissingCategories(serverId: string, waiting: boolean): void {
  const asked = useRef(new Set<string>());
  useEffect(() => {
    if (!waiting || asked.current.has(serverId)) return;
    asked.current.add(serverId);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), CATEGORY_FETCH_MS);
    apiFetch(`${API_ENDPOINTS.SERVER_CATEGORIES(serverId)}?includeChannels=false`, {
      schema: categoryAnswerSchema,
      signal: abort.signal,
    })
      .then((answer) => {
        const list = (answer.data?.categories ?? []) as ChannelCategory[];
        categoryActions.setServerCategories(serverId, list.map((category) => ({ ...category, serverId })));
      })
      .catch((error: unknown) => {
        if (abort.signal.aborted) logger.warn('Categories API timeout - using channels without categories');
        else logger.error('Loading categories failed:', error);
      })
      .finally(() => clearTimeout(timer));
  }, [serverId, waiting]);
}

/** On a phone the first three channels' messages are fetched ahead, 1 s after they are known, 500 ms apart. */
function useMobilePrefetch(mobile: boolean, channels: readonly Channel[]): void {
  const firstIds = channels
    .filter((channel) => !isVoiceLike(channel))
    .slice(0, PREFETCHED)
    .map((channel) => channel.id)
    .join(' ');
  useEffect(() => {
    if (!mobile || !firstIds) return;
    const timers = firstIds
      .split(' ')
      .map((id, index) => setTimeout(() => void fetchInitialMessages(id, false), PREFETCH_MS + index * PREFETCH_GAP_MS));
    return () => timers.forEach(clearTimeout);
  }, [mobile, firstIds]);
}

function usePreview(serverId: string): { preview: boolean; member: boolean } {
  const member = useServerStore((s) => s.servers.some((server) => server.id === serverId));
  const [params] = useSearchParams();
  return { preview: params.get('ispreview') === 'true' || !member, member };
}

async function openInvite(server: Pick<Server, 'id' | 'name'>) {
  const dialogs = channelListPorts.get().dialogs;
  const known = serverStoreState.servers.find((entry) => entry.id === server.id)?.inviteCode;
  if (known) return dialogs.invite(server, known);
  try {
    const result = await serverActions.generateInviteCode(server.id);
    if (result.success && result.inviteCode) dialogs.invite(server, result.inviteCode);
    else app().showError(t`Generate Invite Failed`, t`Failed to generate invite code.`);
  } catch {
    app().showError(t`Create Invite Failed`, t`Failed to create invite`);
  }
}

function Skeleton() {
  return (
    <div className="cl-skeleton" aria-busy="true">
      {[5, 3].map((rows, block) => (
        <div key={block} className="cl-skeleton-block">
          <div className="cl-skeleton-bar is-header" />
          {Array.from({ length: rows }, (_, i) => (
            <div key={i} className="cl-skeleton-bar" style={{ animationDelay: `${(block * 5 + i) * 50}ms` }} />
          ))}
        </div>
      ))}
    </div>
  );
}

interface CategoryBlockProps {
  group: ChannelGroup;
  collapsed: boolean;
  onToggle: () => void;
  rights: Rights;
  drag: ChannelDragDrop;
  renderChannel: (channel: Channel) => React.ReactNode;
  onMenu: (event: ReactMouseEvent) => void;
}

function CategoryBlock({ group, collapsed, onToggle, rights, drag, renderChannel, onMenu }: CategoryBlockProps) {
  const { t } = useLingui();
  const target = drag.dropTarget?.id === group.id ? drag.dropTarget : null;
  const reorderSide = target?.type === 'category-reorder' ? target.position : null;
  const menu = rights.mayArrange && !group.synthetic ? onMenu : undefined;
  return (
    <section
      className={`cl-category${target?.type === 'category' ? ' is-drop-target' : ''}`}
      data-testid={`category-${group.name}`}
      onDragOver={(event) => drag.onCategoryDragOver(event, group)}
      onDragLeave={(event) => drag.onCategoryDragLeave(event, group)}
      onDrop={(event) => void drag.onCategoryDrop(event, group)}
    >
      {reorderSide === 'before' && <div className="cl-drop-indicator is-category" aria-hidden="true" />}
      <div
        className="cl-category-header"
        draggable={rights.mayArrange && !group.synthetic}
        onDragStart={(event) => drag.onCategoryDragStart(event, group)}
        onDragEnd={drag.onDragEnd}
        onContextMenu={menu}
      >
        <button
          type="button"
          className="cl-category-toggle"
          aria-expanded={!collapsed}
          onClick={onToggle}
          style={group.color ? { color: group.color } : undefined}
        >
          <Glyph name={collapsed ? 'chevronRight' : 'chevronDown'} size={12} />
          {group.emoji && <span className="cl-category-emoji">{group.emoji}</span>}
          <span className="cl-category-name">{group.name}</span>
          <span className="cl-category-count">{group.channels.length}</span>
        </button>
        {rights.canManageChannels && menu && (
          <button type="button" className="cl-icon-button" title={t`Category Settings`} aria-label={t`Category Settings`} onClick={menu}>
            <Glyph name="gear" size={14} />
          </button>
        )}
      </div>
      {!collapsed &&
        (group.channels.length === 0 ? (
          <p className="cl-empty-category">{t`No channels in this category`}</p>
        ) : (
          <ul className="cl-channels">{group.channels.map(renderChannel)}</ul>
        ))}
      {reorderSide === 'after' && <div className="cl-drop-indicator is-category" aria-hidden="true" />}
    </section>
  );
}

function useChannelClick(serverId: string, onChannelSelect: (channel: Channel | null) => void) {
  const { pathname } = useLocation();
  const mobile = useIsMobile();
  const { preview, member } = usePreview(serverId);
  const lastClick = useRef(0);
  const joins = useRef(new Map<string, number>());
  const [joining, setJoining] = useState<ReadonlySet<string>>(new Set());
  const mark = (channelId: string, on: boolean) =>
    setJoining((old) => {
      const next = new Set(old);
      if (on) next.add(channelId);
      else next.delete(channelId);
      return next;
    });

  const joinVoice = async (channel: Channel) => {
    if (preview) {
      toast.info(member ? t`Switch to full chat to join voice.` : t`Join the server to join voice channels.`);
      return;
    }
    const device = callState.device;
    const inCallChannel = device.currentCall?.context?.channelId ?? null;
    if (inCallChannel === channel.id && device.currentCall?.serverId === serverId && callState.livekit.token) {
      onChannelSelect(channel);
      return;
    }
    if (device.isInCall || device.currentCallId) {
      const leave = await app().showConfirm({
        title: t`Leave Current Call?`,
        message: t`You are currently in another call. Leave it and join this channel?`,
        confirmText: t`Join Channel`,
      });
      if (!leave) return;
      await leaveCall();
    }
    const attempt = (joins.current.get(channel.id) ?? 0) + 1;
    joins.current.set(channel.id, attempt);
    const stale = () => joins.current.get(channel.id) !== attempt;
    mark(channel.id, true);
    try {
      if (!(await checkPermission(serverId, PERMISSIONS.CONNECT, channel.id))) {
        toast.error(t`You do not have permission to connect to this voice channel`);
        return;
      }
      await joinCall(channel.id, { context: { serverId, channelId: channel.id, channelName: channel.name } });
    } catch (error) {
      if (!stale()) toast.error(errorText(error, t`Failed to join call`));
    } finally {
      if (!stale()) mark(channel.id, false);
    }
  };

  const onClick = (channel: Channel, isSelected: boolean) => {
    if (isSelected && !mobile) return;
    const now = clock.now();
    if (now - lastClick.current < CLICK_GAP_MS) return;
    lastClick.current = now;
    if (isVoiceLike(channel)) return void joinVoice(channel);
    onChannelSelect(channel);
    if (channel.type === 'threads' && !pathname.includes('/threads')) {
      navigateTo(`/servers/${serverId}/channels/${channel.id}/threads`);
    }
  };
  return { onClick, joining };
}

function ChannelListBody({ onChannelSelect, currentServer, serverId, width }: ChannelListProps) {
  const { t } = useLingui();
  const mobile = useIsMobile();
  const channels = useServerStore((s) => s.serverChannels[serverId] ?? EMPTY);
  const categories = useServerStore((s) => s.serverCategories[serverId] ?? EMPTY);
  const unread = useServerStore((s) => s.unreadCounts);
  const members = useServerStore((s) => s.serverMembers);
  const selectedId = useServerStore((s) => s.currentChannel?.id ?? null);
  const serverName = useServerStore((s) => s.servers.find((entry) => entry.id === serverId)?.name) ?? currentServer?.name;
  const voiceStates = useVoiceOccupancy((s) => s.states[serverId]);
  const groups = useMemo(
    () => groupChannels(serverId, channels as Channel[], categories as ChannelCategory[]),
    [serverId, channels, categories],
  );
  const ownerId = useServerStore((s) => s.servers.find((entry) => entry.id === serverId)?.ownerId) ?? currentServer?.ownerId;
  const rights = useRights(serverId, ownerId);
  useMobilePrefetch(mobile, channels as Channel[]);
  const { collapsed, toggle } = useCollapsedCategories(serverId);
  const loading = useLoading(serverId, channels.length > 0);
  const waiting = waitsForCategories(channels as Channel[], categories as ChannelCategory[]);
  useMissingCategories(serverId, waiting);
  const drag = useChannelDragDrop(serverId, groups, rights.mayArrange);
  const click = useChannelClick(serverId, onChannelSelect);
  const muted = channelListPorts.get().notifications.isChannelMuted;

  const createChannel = () =>
    openModal(CreateChannelDialog, {
      onCreate: ({ name, type }: { name: string; type: Channel['type'] }) => {
        if (!name.trim() || !rights.mayArrange) return;
        void channelActions.createChannel({
          name: name.trim(),
          description: '',
          type,
          serverId,
          isNsfw: false,
          termsText: '',
          termsRequired: false,
        });
      },
    });

  const createCategoryDialog = () =>
    openModal(CategoryDialog, {
      onSave: (look: Parameters<typeof createCategory>[1]) =>
        void createCategory(serverId, look).then((result) => {
          if (!result.success) toast.error(t`Failed to create category: ${result.error ?? t`Unknown error`}`);
        }),
    });

  const categoryMenu = (group: ChannelGroup) => (event: ReactMouseEvent) =>
    openCategoryMenu(
      event,
      () =>
        openModal(CategoryDialog, {
          initial: { name: group.name, emoji: group.emoji, color: group.color },
          onSave: (look: Parameters<typeof updateCategory>[2]) => void updateCategory(serverId, group.id, look),
        }),
      async () => {
        const confirmed = await app().showConfirm({
          title: t`Delete Category`,
          message: t`Are you sure you want to delete the "${group.name}" category? All channels in this category will be moved to uncategorized.`,
          confirmText: t`Delete`,
        });
        if (confirmed) void deleteCategory(serverId, group.id);
      },
    );

  const deleteChannel = async (channel: Channel) => {
    if (!rights.mayManageChannel(channel)) return;
    const name = channel.name || t`this channel`;
    const confirmed = await app().showConfirm({
      title: t`Delete Channel`,
      message: t`Are you sure you want to delete "#${name}"? This cannot be undone.`,
      confirmText: t`Delete`,
    });
    if (!confirmed) return;
    const wasCurrent = selectedId === channel.id;
    await channelActions.deleteChannel(channel.id);
    if (wasCurrent) onChannelSelect(null);
  };

  const renderChannel = (channel: Channel) => {
    const target = drag.dropTarget?.type === 'channel-reorder' && drag.dropTarget.id === channel.id ? drag.dropTarget : null;
    const isSelected = selectedId === channel.id;
    return (
      <ChannelButton
        key={channel.id}
        channel={channel}
        isSelected={isSelected}
        serverId={serverId}
        marks={{
          unread: unread[channel.id] ?? 0,
          muted: muted(channel.id),
          locked: rights.locked(channel),
          joining: click.joining.has(channel.id),
        }}
        occupants={occupantsOf(voiceStates?.[channel.id], members)}
        dropSide={target ? target.position : null}
        draggable={rights.mayArrange}
        onClick={() => click.onClick(channel, isSelected)}
        onContextMenu={(event) =>
          openChannelMenu(event, channel, {
            mayManageChannel: rights.mayManageChannel(channel),
            canManageChannels: rights.canManageChannels,
            onDelete: () => void deleteChannel(channel),
            onNotificationSettings: () => navigateTo(`/servers/${serverId}/settings?tab=notifications`),
          })
        }
        onDragStart={(event) => drag.onChannelDragStart(event, channel)}
        onDragEnd={drag.onDragEnd}
        onDragOver={(event) => drag.onChannelDragOver(event, channel)}
        onDrop={(event) => void drag.onChannelDrop(event, channel)}
      />
    );
  };

  const style = width !== undefined && !mobile ? { width } : undefined;
  return (
    <nav className="channel-list" style={style} aria-label={t`Channels`} data-testid="channel-list">
      <header className="cl-header">
        <h2 className="cl-server-name">{serverName ?? t`Loading Server...`}</h2>
        {rights.mayArrange && (
          <button type="button" className="cl-icon-button" title={t`Add Channel`} aria-label={t`Add Channel`} onClick={createChannel}>
            <Glyph name="plus" size={16} />
          </button>
        )}
        {rights.canManageChannels && (
          <button
            type="button"
            className="cl-icon-button"
            title={t`Server Settings`}
            aria-label={t`Server Settings`}
            onClick={() => navigateTo(`/servers/${serverId}/settings`)}
          >
            <Glyph name="gear" size={16} />
          </button>
        )}
        <button
          type="button"
          className="cl-icon-button"
          title={t`Invite Users`}
          aria-label={t`Invite Users`}
          onClick={() => void openInvite({ id: serverId, name: serverName ?? '' })}
        >
          <Glyph name="invite" size={16} />
        </button>
      </header>
      <div className="cl-scroll">
        {channels.length === 0 ? (
          loading ? (
            <>
              <Skeleton />
              <p className="cl-empty">
                <Trans>Loading channels...</Trans>
                <span>
                  <Trans>Please wait</Trans>
                </span>
              </p>
            </>
          ) : (
            <div className="cl-empty">
              <p>
                <Trans>No channels yet</Trans>
              </p>
              <p>
                <Trans>Create a channel to get the conversation going</Trans>
              </p>
              {rights.canManageChannels && (
                <Button variant="primary" onClick={createChannel}>
                  <Trans>Create Channel</Trans>
                </Button>
              )}
            </div>
          )
        ) : (
          <>
            {waiting && (
              <p className="cl-empty">
                <Trans>Loading categories...</Trans>
              </p>
            )}
            {groups.map((group) => (
              <CategoryBlock
                key={group.id}
                group={group}
                collapsed={Boolean(collapsed[group.id])}
                onToggle={() => toggle(group.id)}
                rights={rights}
                drag={drag}
                renderChannel={renderChannel}
                onMenu={categoryMenu(group)}
              />
            ))}
            {rights.mayArrange && (
              <button type="button" className="cl-create-category" onClick={createCategoryDialog}>
                <Glyph name="plus" size={14} />
                <Trans>Create Category</Trans>
              </button>
            )}
          </>
        )}
      </div>
      {rights.mayArrange && (
        <div className="cl-footer">
          <Button block onClick={createChannel}>
            <Trans>Create Channel</Trans>
          </Button>
        </div>
      )}
      {!mobile && <UserInfoPanel />}
    </nav>
  );
}

export function ChannelList(props: ChannelListProps) {
  return (
    <ErrorBoundary
      name="ChannelList"
      message={t`Error loading channel list. Please try refreshing the page.`}
    >
      <ChannelListBody {...props} />
    </ErrorBoundary>
  );
}
