// The page of one server: the channel list, the selected channel, and the member list or the
// search panel beside it. It picks the channel from the address, checks access to the server,
// and puts the screening and channel gates in front.
import { Trans, useLingui } from '@lingui/react/macro';
import { Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router';
import { Button } from '../../components/Button';
import { ResizeHandle, useResizablePanel } from '../../components/ResizablePanel';
import { pathSegment } from '../../lib/paths';
import type { Channel, Server } from '../../lib/records/types';
import { useAuthStore } from '../auth';
import { setActiveChannel } from '../messages';
import { channelActions, serverActions, serverStoreState, useServerStore } from '../servers';
import { ChannelContent } from './ChannelContent';
import { ChannelHeader } from './ChannelHeader';
import { ChannelGate, GuestBanner, ScreeningView } from './Gates';
import { readAcceptedChannels } from './memory';
import { ports } from './ports';
import { channelIdFromAddress, gateOf, previewState } from './rules';
import { useIsMobile } from './useViewport';
import './channelView.css';

const channelPath = (serverId: string, channelId: string) =>
  `/servers/${pathSegment(serverId)}/channels/${pathSegment(channelId)}`;

const OWN_HEADER_TYPES = new Set(['calendar', 'tasks', 'voice', 'video']);

/** Whether the user may be here: a listed server, else the platform's answer for it. */
function useAccess(serverId: string): string | null {
  const navigate = useNavigate();
  const listed = useServerStore((store) => store.servers.some((server) => server.id === serverId));
  const hydrated = useServerStore((store) => store._bulkDataLastLoadedAt !== null);
  const userId = useAuthStore((store) => store.user?.$id ?? null);
  const [error, setError] = useState<string | null>(null);
  const { t } = useLingui();
  useEffect(() => {
    setError(null);
    if (listed) {
      const server = serverStoreState.servers.find((entry) => entry.id === serverId);
      if (server) serverActions.setCurrentServer(server);
      return undefined;
    }
    // Until the session's servers are in, an unlisted server may still be the user's own.
    if (!hydrated) return undefined;
    let live = true;
    void serverActions
      .getServerById(serverId)
      .then((server) => {
        if (!live) return;
        const member = server !== null && userId !== null && (server.members ?? []).includes(userId);
        if (!server || (!member && (server.type ?? 'private') !== 'public')) {
          setError(t`You do not have access to this server`);
          navigate('/dashboard');
          return;
        }
        // Its channels load with it (setCurrentServer).
        serverActions.setCurrentServer(server);
      })
      .catch(() => {
        if (live) setError(t`Error accessing server`);
      });
    return () => {
      live = false;
    };
  }, [serverId, listed, hydrated, userId, navigate, t]);
  return error;
}

function Welcome({ serverName, isMobile }: { serverName: string | null; isMobile: boolean }) {
  return (
    <div className="channel-welcome" data-testid="channel-welcome">
      <h2>{serverName ? <Trans>Welcome to {serverName}!</Trans> : <Trans>Select a channel</Trans>}</h2>
      {isMobile ? (
        <p>
          <Trans>Tap the menu button in the top left to see channels.</Trans>
        </p>
      ) : (
        <>
          <p>
            <Trans>Pick a channel from the sidebar and start hanging out.</Trans>
          </p>
          <p aria-hidden="true">
            ← <Trans>Channels are listed on the left</Trans>
          </p>
        </>
      )}
    </div>
  );
}

function UnknownType({ type }: { type: string }) {
  return (
    <p className="channel-unknown">
      <Trans>Unknown channel type: {type}</Trans>
    </p>
  );
}

export default function ServerPage() {
  const { t } = useLingui();
  const params = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const serverId = channelIdFromAddress(params.serverId) ?? '';
  const addressChannelId = channelIdFromAddress(params.channelId);
  const isMobile = useIsMobile();
  const userId = useAuthStore((store) => store.user?.$id ?? null);
  const signedIn = useAuthStore((store) => store.isAuthenticated);
  const listedServer = useServerStore((store) => store.servers.find((server) => server.id === serverId) ?? null);
  const currentServer = useServerStore((store) => (store.currentServer?.id === serverId ? store.currentServer : null));
  const server: Server | null = listedServer ?? currentServer;
  const channels = useServerStore((store) => (Object.hasOwn(store.serverChannels, serverId) ? store.serverChannels[serverId]! : []));
  const [selected, setSelected] = useState<Channel | null>(null);
  const [memberListOpen, setMemberListOpen] = useState(() => window.innerWidth >= 768);
  const [showSearch, setShowSearch] = useState(false);
  const [accepted, setAccepted] = useState(readAcceptedChannels);
  const autoNavigated = useRef(new Set<string>());
  const accessError = useAccess(serverId);
  const channelPanel = useResizablePanel(`panel-width-channelList-${serverId}`, 288, 200, 400, 'left');
  const memberPanel = useResizablePanel(`panel-width-memberList-${serverId}`, 240, 200, 340, 'right');
  const preview = previewState(signedIn, listedServer, currentServer, location.search);

  useEffect(() => {
    setSelected(null);
    setShowSearch(false);
    autoNavigated.current.clear();
    if (serverId) ports().loadServerEmojis(serverId);
  }, [serverId]);

  // The address names the channel; without one the server's remembered or first channel opens.
  useEffect(() => {
    if (!serverId) return;
    if (addressChannelId) {
      const channel = channels.find((entry) => entry.id === addressChannelId);
      if (!channel) return;
      setSelected(channel);
      if (serverStoreState.currentChannel?.id !== channel.id) channelActions.setCurrentChannel(channel);
      if (isMobile) setActiveChannel(channel.id, false);
      return;
    }
    if (channels.length === 0 || autoNavigated.current.has(serverId)) return;
    const target = ports().resolveChannelForServer(serverId);
    if (!target) return;
    autoNavigated.current.add(serverId);
    navigate(`${channelPath(serverId, target)}${location.search}`, { replace: true });
  }, [serverId, addressChannelId, channels, isMobile, navigate, location.search]);

  // The member list's window over the gateway lives while the list is shown.
  const showsMembers = memberListOpen && !showSearch && !isMobile && Boolean(serverId) && preview.isMember;
  useEffect(() => {
    if (!showsMembers) return undefined;
    ports().memberList.show(serverId);
    return () => ports().memberList.leave();
  }, [showsMembers, serverId]);

  useEffect(() => {
    const onLeft = (event: Event, navigateAway: boolean) => {
      const detail = (event as CustomEvent<{ serverId?: unknown; channelId?: unknown }>).detail;
      if (!selected || detail?.serverId !== serverId || detail.channelId !== selected.id) return;
      if (selected.type === 'voice' || selected.type === 'video') return;
      setSelected(null);
      if (navigateAway) navigate(`/servers/${pathSegment(serverId)}`, { replace: true });
    };
    const left = (event: Event) => onLeft(event, true);
    const cleared = (event: Event) => onLeft(event, false);
    window.addEventListener('markChannelAsLeft', left);
    window.addEventListener('clearSelectedChannel', cleared);
    return () => {
      window.removeEventListener('markChannelAsLeft', left);
      window.removeEventListener('clearSelectedChannel', cleared);
    };
  }, [selected, serverId, navigate]);

  const onChannelSelect = useCallback(
    (channel: Channel | null) => {
      if (!channel) {
        setSelected(null);
        return;
      }
      if (channel.serverId !== serverId) {
        navigate(channelPath(channel.serverId, channel.id));
        return;
      }
      channelActions.setCurrentChannel(channel);
      setSelected(channel);
      const path = channelPath(serverId, channel.id);
      if (location.pathname !== path) navigate(path, { replace: true });
    },
    [serverId, navigate, location.pathname],
  );

  if (accessError) {
    return (
      <div className="server-page-error" role="alert">
        <h2>
          <Trans>Error</Trans>
        </h2>
        <p>{accessError}</p>
        <Button onClick={() => navigate('/dashboard')}>
          <Trans>Return to Dashboard</Trans>
        </Button>
      </div>
    );
  }

  const screening = serverId ? ports().screening.statusOf(serverId) : null;
  if (server && (screening === 'pending_acceptance' || screening === 'pending_approval')) {
    return <ScreeningView server={server} status={screening} />;
  }

  const { ChannelList, MemberList } = ports();
  const serverName = server?.name ?? '';
  const gate = selected ? gateOf(selected, server, userId, accepted) : null;
  const banner = preview.isPreview ? <GuestBanner serverId={serverId} serverName={server?.name ?? null} forced={preview.isForcedPreview} /> : null;

  const area = () => {
    if (!selected) return <Welcome serverName={server?.name ?? null} isMobile={isMobile} />;
    if (gate) return <ChannelGate channel={selected} kind={gate} onAccept={() => setAccepted(readAcceptedChannels())} />;
    if (OWN_HEADER_TYPES.has(selected.type)) {
      return (
        <section className="channel-content" aria-label={selected.name}>
          <ChannelHeader channel={selected} serverName={serverName} isMobile={isMobile} onToggleMemberList={() => setMemberListOpen((open) => !open)} />
        </section>
      );
    }
    if (selected.type !== 'text') {
      return (
        <section className="channel-content" aria-label={selected.name}>
          <ChannelHeader channel={selected} serverName={serverName} isMobile={isMobile} />
          <UnknownType type={selected.type} />
        </section>
      );
    }
    return (
      <ChannelContent
        key={selected.id}
        channel={selected}
        serverName={serverName}
        isMobile={isMobile}
        onToggleMemberList={() => setMemberListOpen((open) => !open)}
        onMobileBack={() => setSelected(null)}
        onToggleSearch={() => setShowSearch((open) => !open)}
        showSearch={showSearch}
        onCloseSearch={() => setShowSearch(false)}
        previewBanner={banner}
      />
    );
  };

  return (
    <div className={`server-page${isMobile ? ' is-mobile' : ''}`} data-testid="server-page" data-server-id={serverId}>
      {!isMobile || !selected ? (
        <aside className="server-page-channels" style={isMobile ? undefined : { width: channelPanel.width }}>
          <Suspense fallback={null}>
            <ChannelList
              serverId={serverId}
              onChannelSelect={onChannelSelect}
              currentServer={server ? { id: server.id, name: server.name, ownerId: server.ownerId, description: server.description } : null}
              width={isMobile ? undefined : channelPanel.width}
            />
          </Suspense>
          {isMobile ? null : <ResizeHandle panel={channelPanel} side="left" />}
        </aside>
      ) : null}
      {!isMobile || selected ? <main className="server-page-channel">{area()}</main> : null}
      {showsMembers ? (
        <aside className="server-page-members" style={{ width: memberPanel.width }} aria-label={t`Members`}>
          <ResizeHandle panel={memberPanel} side="right" />
          <MemberList serverId={serverId} onScroll={(index) => ports().memberList.scroll(index)} />
        </aside>
      ) : null}
    </div>
  );
}
