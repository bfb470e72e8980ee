// Links and images of a message: only http, https and mailto reach an attribute; links into the
// client itself are routed in the page, never by a reload that would lose queued sends.
import { useLingui } from '@lingui/react/macro';
import type { MouseEvent, ReactNode } from 'react';
import { serverStoreState } from '../servers';
import { app } from '../../lib/appPort';
import { config } from '../../lib/config';
import { checkExternalLink, openExternally } from '../../lib/externalLinks';
import { safeUrl } from '../../lib/safeUrl';

const LINK_PROTOCOLS = new Set(['http:', 'https:', 'mailto:']);
const SEGMENT = '[a-zA-Z0-9_-]+';
const CHANNEL_PATH = new RegExp(`^/servers/(${SEGMENT})/channels/(${SEGMENT})/?$`);
const PROFILE_PATH = new RegExp(`^/profile/(${SEGMENT})/?$`);

/** The resolved address when it may become a link; null otherwise. */
export function linkAddress(url: string): URL | null {
  try {
    const parsed = new URL(url, window.location.href);
    return LINK_PROTOCOLS.has(parsed.protocol) ? parsed : null;
  } catch {
    return null;
  }
}

function ownAddress(url: URL): boolean {
  const page = new URL(window.location.href);
  const same = (other: URL) => other.protocol === url.protocol && other.host === url.host;
  if (same(page)) return true;
  try {
    return same(new URL(config.appUrl));
  } catch {
    return false;
  }
}

/** The react-markdown URL filter: unsafe addresses become empty. */
export function urlTransform(url: string): string {
  return linkAddress(url)?.href ?? '';
}

function ChannelLinkPill({ serverId, channelId }: { serverId: string; channelId: string }) {
  const server = serverStoreState.servers.find((entry) => entry.id === serverId);
  const channel = serverStoreState.channels.find((entry) => entry.id === channelId);
  const channelName = channel?.name ?? channelId;
  const title = server ? `${server.name} > #${channelName}` : `#${channelName}`;
  const icon = server?.icon ? safeUrl(server.icon) : null;
  return (
    <button
      type="button"
      className="md-pill md-channel-link"
      title={title}
      onClick={() => app().navigateTo(`/servers/${serverId}/channels/${channelId}`)}
    >
      <span className="md-pill-server" aria-hidden="true">
        {icon ? <img src={icon} alt="" width={14} height={14} /> : (server?.name ?? '?').slice(0, 1)}
      </span>
      <span aria-hidden="true">{'>'}</span>
      <span className="md-pill-icon" aria-hidden="true">#</span>
      {channelName}
    </button>
  );
}

function ProfilePill({ name }: { name: string }) {
  const { t } = useLingui();
  return (
    <button
      type="button"
      className="md-pill md-mention"
      title={t`View ${name}'s profile`}
      onClick={() => app().navigateTo(`/profile/${name}`)}
    >
      @{name}
    </button>
  );
}

function followLink(event: MouseEvent<HTMLAnchorElement>, url: URL): void {
  if (url.protocol === 'mailto:') return;
  event.preventDefault();
  if (ownAddress(url)) {
    app().navigateTo(`${url.pathname}${url.search}${url.hash}`);
    return;
  }
  if (checkExternalLink(url.href)) openExternally(url.href);
}

export function MessageLink({ href, children }: { href?: string; children?: ReactNode }) {
  const url = href ? linkAddress(href) : null;
  if (!url) return <span className="md-link-text">{children}</span>;
  if (ownAddress(url)) {
    const channel = CHANNEL_PATH.exec(url.pathname);
    if (channel) return <ChannelLinkPill serverId={channel[1]!} channelId={channel[2]!} />;
    const profile = PROFILE_PATH.exec(url.pathname);
    if (profile) return <ProfilePill name={profile[1]!} />;
  }
  return (
    <a href={url.href} target="_blank" rel="noopener noreferrer" onClick={(event) => followLink(event, url)}>
      {children}
    </a>
  );
}

export function MessageImage({ src, alt }: { src?: string; alt?: string }) {
  const { t } = useLingui();
  if (!src || !src.startsWith('https://')) {
    const label = alt || t`blocked`;
    return <span className="md-image-blocked">{t`[Image: ${label}]`}</span>;
  }
  return (
    <img
      className="md-image"
      src={src}
      alt={alt || t`Image`}
      loading="lazy"
      onClick={() => window.open(src, '_blank', 'noopener,noreferrer')}
    />
  );
}
