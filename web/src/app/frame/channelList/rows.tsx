// One channel row with its marks, and the people in a voice channel under it.
import { t } from '@lingui/core/macro';
import { useLingui } from '@lingui/react/macro';
import { useEffect, useState, type DragEvent, type MouseEvent as ReactMouseEvent } from 'react';
import { Spinner } from '../../../components/Spinner';
import { toast } from '../../../components/Toast';
import { badgeText } from '../../../features/frame';
import { channelListPorts, type VoiceOccupant } from '../../../features/channelList';
import { checkPermission, usePermissionStore } from '../../../features/permissions';
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { getDefaultAvatar } from '../../../lib/defaultAvatar';
import { PERMISSIONS } from '../../../lib/permissions/permissions';
import type { Channel } from '../../../lib/records/types';
import { errorText } from '../../../lib/result';
import { safeUrl } from '../../../lib/safeUrl';
import { Glyph, glyphOfType } from './icons';

export const isVoiceLike = (channel: Pick<Channel, 'type'>) => channel.type === 'voice' || channel.type === 'video';

export interface RowMarks {
  unread: number;
  muted: boolean;
  locked: boolean;
  joining: boolean;
}

export interface ChannelRowProps {
  channel: Channel;
  isSelected: boolean;
  marks: RowMarks;
  serverId: string;
  occupants: readonly VoiceOccupant[];
  dropSide: 'before' | 'after' | null;
  draggable: boolean;
  onClick: () => void;
  onContextMenu: (event: ReactMouseEvent) => void;
  onDragStart: (event: DragEvent<HTMLElement>) => void;
  onDragEnd: (event: DragEvent<HTMLElement>) => void;
  onDragOver: (event: DragEvent<HTMLElement>) => void;
  onDrop: (event: DragEvent<HTMLElement>) => void;
}

function DropIndicator() {
  return (
    <div className="cl-drop-indicator" aria-hidden="true">
      <span className="cl-drop-dot" />
    </div>
  );
}

export function ChannelButton(props: ChannelRowProps) {
  const { t } = useLingui();
  const { channel, isSelected, marks, occupants } = props;
  const [pressed, setPressed] = useState(false);
  const glyph = channel.isPrivate || marks.locked ? 'padlock' : glyphOfType(channel.type);
  const tone = isSelected ? ' is-selected' : marks.unread > 0 ? ' is-unread' : '';
  return (
    <li className="cl-channel-item" data-channel-id={channel.id} data-channel-type={channel.type}>
      {props.dropSide === 'before' && <DropIndicator />}
      <div
        role="button"
        tabIndex={0}
        className={`cl-channel${tone}`}
        aria-current={isSelected ? 'page' : undefined}
        data-testid={`channel-row-${channel.name}`}
        draggable={props.draggable}
        style={pressed ? { transform: 'scale(0.98)' } : undefined}
        onClick={props.onClick}
        onKeyDown={(event) => {
          if (event.key === 'Enter' || event.key === ' ') {
            event.preventDefault();
            props.onClick();
          }
        }}
        onContextMenu={props.onContextMenu}
        onTouchStart={() => setPressed(true)}
        onTouchEnd={() => setPressed(false)}
        onDragStart={props.onDragStart}
        onDragEnd={props.onDragEnd}
        onDragOver={props.onDragOver}
        onDrop={props.onDrop}
      >
        {marks.joining ? <Spinner size="sm" /> : <Glyph name={glyph} />}
        <span className="cl-channel-name">{channel.name}</span>
        {channel.isNsfw && <span className="cl-nsfw">{t`NSFW`}</span>}
        {occupants.length > 0 && <span className="cl-occupied-dot" aria-hidden="true" />}
        <span className="cl-channel-marks">
          {marks.joining && <span className="cl-joining">{t`Joining...`}</span>}
          {marks.muted && <Glyph name="bellOff" size={14} label={t`Muted`} />}
          {marks.unread > 0 && !marks.locked && (
            <span className="rail-badge is-inline" data-testid="channel-unread">
              {badgeText(marks.unread, 99)}
            </span>
          )}
          {occupants.length > 0 && (
            <span className="cl-occupant-count">
              <Glyph name="person" size={12} />
              {occupants.length}
            </span>
          )}
        </span>
      </div>
      {isVoiceLike(channel) && occupants.length > 0 && (
        <ul className="cl-occupants">
          {occupants.map((occupant) => (
            <VoiceChannelParticipant key={occupant.id} user={occupant} channelId={channel.id} serverId={props.serverId} />
          ))}
        </ul>
      )}
      {props.dropSide === 'after' && <DropIndicator />}
    </li>
  );
}

interface VoiceRights {
  move: boolean;
  mute: boolean;
  deafen: boolean;
}

function useVoiceRights(serverId: string, channelId: string): VoiceRights {
  const cacheVersion = usePermissionStore((store) => store._permCacheVersion);
  const [rights, setRights] = useState<VoiceRights>({ move: false, mute: false, deafen: false });
  useEffect(() => {
    let live = true;
    const ask = (flag: bigint) => checkPermission(serverId, flag, channelId);
    void Promise.all([
      ask(PERMISSIONS.MOVE_MEMBERS),
      ask(PERMISSIONS.MUTE_MEMBERS),
      ask(PERMISSIONS.DEAFEN_MEMBERS),
      ask(PERMISSIONS.MANAGE_CHANNELS),
    ]).then(([move, mute, deafen, manage]) => {
      if (live) setRights({ move, mute: mute || manage, deafen: deafen || manage });
    });
    return () => {
      live = false;
    };
  }, [serverId, channelId, cacheVersion]);
  return rights;
}

/** The voice channel under the pointer other than the source, and the cursor that says so. */
function voiceTargetAt(x: number, y: number, from: string): { element: HTMLElement | null; cursor: string } {
  const holder = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-channel-id][data-channel-type]') ?? null;
  if (!holder) return { element: null, cursor: 'grabbing' };
  if (holder.dataset.channelId === from) return { element: null, cursor: 'not-allowed' };
  const voice = holder.dataset.channelType === 'voice' || holder.dataset.channelType === 'video';
  return voice ? { element: holder, cursor: 'copy' } : { element: null, cursor: 'grabbing' };
}

async function moveMember(serverId: string, user: VoiceOccupant, from: string, to: string): Promise<void> {
  try {
    const answer = await apiFetch<{ success?: boolean; message?: string }>(API_ENDPOINTS.MOVE_MEMBER, {
      method: 'POST',
      body: { server_id: serverId, user_id: user.id, from_channel_id: from, to_channel_id: to },
    });
    if (answer?.success === false) throw new Error(answer.message || t`Failed to move member`);
    toast.success(t`Moved ${user.username} to channel`);
  } catch (error) {
    toast.error(errorText(error, t`Failed to move member`));
  }
}

/** A press with Move Members carries the person to another voice channel: a floating copy follows. */
function startMove(event: ReactMouseEvent, user: VoiceOccupant, serverId: string, channelId: string, avatar: string) {
  const ghost = document.createElement('div');
  ghost.className = 'voice-drag-overlay';
  const picture = document.createElement('img');
  picture.src = avatar;
  picture.alt = '';
  const name = document.createElement('span');
  name.textContent = user.username;
  ghost.append(picture, name);
  document.body.append(ghost);
  const previousCursor = document.body.style.cursor;
  document.body.style.cursor = 'grabbing';
  let lit: HTMLElement | null = null;
  const place = (x: number, y: number) => {
    ghost.style.left = `${x}px`;
    ghost.style.top = `${y}px`;
  };
  place(event.clientX, event.clientY);
  const onMove = (move: MouseEvent) => {
    place(move.clientX, move.clientY);
    const { element, cursor } = voiceTargetAt(move.clientX, move.clientY, channelId);
    lit?.classList.remove('is-voice-target');
    lit = element;
    lit?.classList.add('is-voice-target');
    document.body.style.cursor = cursor;
  };
  const onUp = (up: MouseEvent) => {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', onUp);
    lit?.classList.remove('is-voice-target');
    ghost.remove();
    document.body.style.cursor = previousCursor;
    const { element } = voiceTargetAt(up.clientX, up.clientY, channelId);
    const to = element?.dataset.channelId;
    if (to) void moveMember(serverId, user, channelId, to);
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', onUp);
}

export function VoiceChannelParticipant({ user, channelId, serverId }: { user: VoiceOccupant; channelId: string; serverId: string }) {
  const { t } = useLingui();
  const rights = useVoiceRights(serverId, channelId);
  const fallback = getDefaultAvatar(user.id);
  const [avatar, setAvatar] = useState(() => safeUrl(user.avatarUrl ?? '') ?? fallback);
  const openMenu = (event: ReactMouseEvent) => {
    event.preventDefault();
    channelListPorts.get().openParticipantMenu(user, { x: event.clientX, y: event.clientY, serverId, channelId });
  };
  return (
    <li
      className="cl-occupant"
      data-voice-participant=""
      title={user.username}
      onMouseDown={(event) => {
        if (event.button !== 0 || !rights.move) return;
        event.preventDefault();
        startMove(event, user, serverId, channelId, avatar);
      }}
      onClick={(event) => {
        if (!rights.move) openMenu(event);
      }}
      onContextMenu={openMenu}
    >
      <img className="cl-occupant-avatar" src={avatar} alt="" onError={() => setAvatar(fallback)} />
      <span className="cl-occupant-name">{user.username}</span>
      <span className="cl-occupant-icons">
        {user.isMuted ? (
          <Glyph name="micOff" size={14} label={user.serverMute ? t`Server muted` : t`Muted`} />
        ) : (
          <Glyph name="mic" size={14} label={t`Mic on`} />
        )}
        {user.isDeafened && <Glyph name="deaf" size={14} label={user.serverDeaf ? t`Server deafened` : t`Deafened`} />}
        {user.isCameraOn && <Glyph name="camera" size={14} label={t`Camera on`} />}
        {user.isScreenSharing && <Glyph name="screen" size={14} label={t`Screen sharing`} />}
      </span>
    </li>
  );
}
