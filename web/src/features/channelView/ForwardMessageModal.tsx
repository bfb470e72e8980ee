// Forwarding a message: pick a server, then one of its text channels; the new copy opens there.
import { Trans, useLingui } from '@lingui/react/macro';
import { useMemo, useState } from 'react';
import { Modal } from '../../components/Modal';
import { toast } from '../../components/Toast';
import { app } from '../../lib/appPort';
import { pathSegment } from '../../lib/paths';
import type { Channel } from '../../lib/records/types';
import type { Message } from '../messages';
import { serverStoreState, useServerStore } from '../servers';
import { forwardMessage } from './api';

export interface ForwardMessageModalProps {
  isOpen: boolean;
  onClose: () => void;
  message: Pick<Message, 'id' | 'content' | 'channelId'>;
}

const textChannelsOf = (serverId: string): Channel[] =>
  (Object.hasOwn(serverStoreState.serverChannels, serverId) ? serverStoreState.serverChannels[serverId]! : []).filter(
    (channel) => channel.type === 'text',
  );

export function ForwardMessageModal({ isOpen, onClose, message }: ForwardMessageModalProps) {
  const { t } = useLingui();
  const servers = useServerStore((store) => store.servers);
  useServerStore((store) => store.serverChannels);
  const [serverId, setServerId] = useState<string | null>(null);
  const [filter, setFilter] = useState('');
  const [busy, setBusy] = useState(false);
  const needle = filter.trim().toLowerCase();
  const serverRows = useMemo(
    () => servers.filter((server) => server.name.toLowerCase().includes(needle)),
    [servers, needle],
  );
  const channelRows = serverId ? textChannelsOf(serverId).filter((channel) => channel.name.toLowerCase().includes(needle)) : [];
  if (!isOpen) return null;

  const send = async (channel: Channel) => {
    if (channel.id === message.channelId) {
      toast.error(t`Can't forward to the same channel`);
      return;
    }
    setBusy(true);
    const result = await forwardMessage(message.channelId ?? '', message.id, { channelId: channel.id, serverId: channel.serverId });
    setBusy(false);
    if (!result.success) {
      toast.error(result.error || t`Forward failed`);
      return;
    }
    toast.success(t`Message forwarded`);
    onClose();
    const place = `/servers/${pathSegment(channel.serverId)}/channels/${pathSegment(channel.id)}`;
    app().navigateTo(result.id ? `${place}?msg=${encodeURIComponent(result.id)}` : place);
  };

  return (
    <Modal title={t`Forward Message`} onClose={onClose} className="forward-modal">
      <p className="forward-modal-lead">
        <Trans>Choose where to send</Trans>
      </p>
      <figure className="forward-modal-message">
        <figcaption>
          <Trans>Message</Trans>
        </figcaption>
        <blockquote>{message.content}</blockquote>
      </figure>
      <input
        className="forward-modal-filter"
        type="search"
        value={filter}
        aria-label={serverId ? t`Search channels...` : t`Search servers...`}
        placeholder={serverId ? t`Search channels...` : t`Search servers...`}
        onChange={(event) => setFilter(event.target.value)}
      />
      {busy ? (
        <p role="status">
          <Trans>Forwarding...</Trans>
        </p>
      ) : null}
      {serverId === null ? (
        <ul className="forward-modal-list" aria-label={t`Servers`}>
          {serverRows.length === 0 ? (
            <li>
              <Trans>No servers found</Trans>
            </li>
          ) : (
            serverRows.map((server) => {
              const count = textChannelsOf(server.id).length;
              return (
                <li key={server.id}>
                  <button
                    type="button"
                    onClick={() => {
                      setServerId(server.id);
                      setFilter('');
                    }}
                  >
                    <span>{server.name}</span> <span>{count === 1 ? t`${count} channel` : t`${count} channels`}</span>
                  </button>
                </li>
              );
            })
          )}
        </ul>
      ) : (
        <ul className="forward-modal-list" aria-label={t`Channels`}>
          {channelRows.length === 0 ? (
            <li>
              <Trans>No channels found</Trans>
            </li>
          ) : (
            channelRows.map((channel) => {
              const current = channel.id === message.channelId;
              return (
                <li key={channel.id}>
                  <button type="button" disabled={current || busy} onClick={() => void send(channel)}>
                    # {channel.name} {current ? <span>{t`current`}</span> : null}
                  </button>
                </li>
              );
            })
          )}
        </ul>
      )}
    </Modal>
  );
}
