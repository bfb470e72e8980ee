// The bar above every channel: back (on phones), the channel's name and topic, and the toggles
// of the panels beside it.
import { useLingui } from '@lingui/react/macro';
import { app } from '../../lib/appPort';
import { pathSegment } from '../../lib/paths';
import type { Channel } from '../../lib/records/types';
import { MembersIcon, PinIcon, SearchIcon } from './icons';

export interface ChannelHeaderProps {
  channel: Pick<Channel, 'id' | 'name' | 'serverId' | 'topic'>;
  serverName?: string;
  isMobile: boolean;
  onToggleMemberList?: () => void;
  onMobileBack?: () => void;
  onToggleSearch?: () => void;
  showSearch?: boolean;
  showPins?: boolean;
  onTogglePins?: () => void;
}

export function ChannelHeader(props: ChannelHeaderProps) {
  const { t } = useLingui();
  const { channel, isMobile } = props;
  const back = () =>
    props.onMobileBack ? props.onMobileBack() : app().navigateTo(`/servers/${pathSegment(channel.serverId)}`);
  return (
    <header className="channel-header" data-testid="channel-header">
      {isMobile ? (
        <button type="button" className="channel-header-button" aria-label={t`Back to channels`} onClick={back}>
          ‹
        </button>
      ) : null}
      <span className="channel-header-hash" aria-hidden="true">
        #
      </span>
      <h1 className="channel-header-name">{channel.name}</h1>
      {channel.topic ? <span className="channel-header-topic">{channel.topic}</span> : null}
      <span className="channel-header-tools">
        {props.onTogglePins ? (
          <button
            type="button"
            className="channel-header-button"
            aria-pressed={props.showPins ?? false}
            title={t`Pinned Messages`}
            aria-label={t`Pinned Messages`}
            onClick={props.onTogglePins}
          >
            <PinIcon />
          </button>
        ) : null}
        {props.onToggleMemberList ? (
          <button
            type="button"
            className="channel-header-button"
            title={t`Member List`}
            aria-label={t`Member List`}
            onClick={props.onToggleMemberList}
          >
            <MembersIcon />
          </button>
        ) : null}
        {props.onToggleSearch && !isMobile ? (
          <button
            type="button"
            className="channel-header-button"
            aria-pressed={props.showSearch ?? false}
            title={t`Search Messages`}
            aria-label={t`Search`}
            onClick={props.onToggleSearch}
          >
            <SearchIcon />
          </button>
        ) : null}
      </span>
    </header>
  );
}
