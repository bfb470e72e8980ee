// The drawer's popup: the servers that are not on the rail, filterable, draggable back onto it.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { ServerIcon } from '../../components/ServerIcon';
import { signedInUserId } from '../../features/auth';
import { badgeText, writeDrawerDrag } from '../../features/frame';
import type { Server } from '../../lib/records/types';
import { Icon } from './icons';
import { useIsMobile } from './useIsMobile';
import { useServerUnread } from './useServerUnread';
import { openServer } from './ServerList';

function DrawerRow({ server, onPin, onOpen, mobile }: { server: Server; onPin: () => void; onOpen: () => void; mobile: boolean }) {
  const { t } = useLingui();
  const unread = useServerUnread([server.id]);
  const owner = server.ownerId !== '' && server.ownerId === signedInUserId();
  return (
    <li className="drawer-row" draggable={!mobile} onDragStart={(event) => writeDrawerDrag(event.dataTransfer, server.id)} data-server-id={server.id}>
      {!mobile && <span className="drawer-grip" aria-hidden="true">⋮⋮</span>}
      <button type="button" className="drawer-open" onClick={onOpen}>
        <ServerIcon server={server} size="sm" />
        <span className="drawer-name">{server.name}</span>
        {owner && <span className="rail-crown is-inline" role="img" aria-label={t`Owner`}><Icon name="crown" size={12} /></span>}
        {unread > 0 && <span className="rail-badge is-inline">{badgeText(unread, 99)}</span>}
      </button>
      <button type="button" className="drawer-pin" onClick={onPin}>
        {mobile ? t`Move to sidebar` : t`Pin to sidebar`}
      </button>
    </li>
  );
}

export function ServerDrawer({
  servers,
  anchor,
  onClose,
  onPin,
}: {
  servers: Server[];
  anchor: HTMLElement | null;
  onClose: () => void;
  onPin: (serverId: string) => void;
}) {
  const { t } = useLingui();
  const mobile = useIsMobile();
  const [filter, setFilter] = useState('');
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!box.current?.contains(target) && !anchor?.contains(target)) onClose();
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    window.addEventListener('vornel:close-drawer', onClose);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('vornel:close-drawer', onClose);
    };
  }, [anchor, onClose]);

  const rect = anchor?.getBoundingClientRect();
  const place = !mobile && rect ? { left: rect.right + 12, top: Math.max(16, rect.top - 200) } : undefined;
  const needle = filter.toLowerCase();
  const shown = servers.filter((server) => server.name.toLowerCase().includes(needle));
  return (
    <div ref={box} className={`server-drawer${mobile ? ' is-mobile' : ''}`} style={place} role="dialog" aria-label={t`More Servers (${servers.length})`}>
      <header className="drawer-head">
        <div>
          <h2>
            <Trans>More Servers ({servers.length})</Trans>
          </h2>
          <p>
            <Trans>Drag to sidebar to pin</Trans>
          </p>
        </div>
        <button type="button" className="drawer-close" aria-label={t`Close`} onClick={onClose}>
          ×
        </button>
      </header>
      <input
        className="drawer-filter"
        type="search"
        placeholder={t`Search servers...`}
        aria-label={t`Search servers...`}
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      <ul className="drawer-list">
        {shown.map((server) => (
          <DrawerRow
            key={server.id}
            server={server}
            mobile={mobile}
            onPin={() => onPin(server.id)}
            onOpen={() => {
              openServer(server);
              onClose();
            }}
          />
        ))}
      </ul>
    </div>
  );
}
