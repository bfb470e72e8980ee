// The overlay window's card: who is in the current call, who speaks, who is muted, deafened or
// sharing. The main window feeds it; it sizes and anchors its own window.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { createLogger } from '../lib/logger';
import {
  DEFAULT_OVERLAY_POSITION,
  OVERLAY_EVENTS,
  type OverlayCallState,
  type OverlayMediaState,
  type OverlayPosition,
  type OverlaySpeakerState,
} from '../lib/records/overlay';
import { createAnchoring, type Anchoring } from './anchoring';
import {
  initials,
  mergeMediaState,
  participantView,
  type MediaStates,
  type ParticipantView,
} from './feed';
import {
  CameraIcon,
  HeadphonesOffIcon,
  HideIcon,
  MicOffIcon,
  PinIcon,
  ScreenIcon,
} from './icons';
import type { OverlayShell } from './shellCalls';

const logger = createLogger('OverlayApp');

const NO_CALL: OverlayCallState = {
  isInCall: false,
  participants: [],
  channelName: '',
  callType: 'voice',
};
const NO_SPEAKERS: OverlaySpeakerState = {
  activeSpeakers: [],
  activeSpeakerNames: [],
  dominantSpeaker: null,
};

function asCallState(payload: unknown): OverlayCallState {
  const raw = (payload ?? {}) as Partial<OverlayCallState>;
  return {
    isInCall: raw.isInCall === true,
    participants: Array.isArray(raw.participants)
      ? raw.participants.filter((p) => typeof p === 'object' && p !== null)
      : [],
    channelName: typeof raw.channelName === 'string' ? raw.channelName : '',
    callType: typeof raw.callType === 'string' ? raw.callType : '',
  };
}

function asSpeakerState(payload: unknown): OverlaySpeakerState {
  const raw = (payload ?? {}) as Partial<OverlaySpeakerState>;
  const texts = (list: unknown) =>
    Array.isArray(list) ? list.filter((v): v is string => typeof v === 'string') : [];
  return {
    activeSpeakers: texts(raw.activeSpeakers),
    activeSpeakerNames: texts(raw.activeSpeakerNames),
    dominantSpeaker: typeof raw.dominantSpeaker === 'string' ? raw.dominantSpeaker : null,
  };
}

const CORNERS: readonly string[] = ['top-left', 'top-right', 'bottom-left', 'bottom-right'];

// The shell places any other text bottom-right, so the card sits there too.
function cornerOf(position: string): OverlayPosition {
  return CORNERS.includes(position) ? (position as OverlayPosition) : 'bottom-right';
}

interface Props {
  /** Resolves with the shell's calls once they are loaded, or nothing when they never were. */
  waitForShell(): Promise<OverlayShell | undefined>;
}

export function OverlayApp({ waitForShell }: Props) {
  const { t } = useLingui();
  const [shell, setShell] = useState<OverlayShell>();
  const [call, setCall] = useState<OverlayCallState>(NO_CALL);
  const [speakers, setSpeakers] = useState<OverlaySpeakerState>(NO_SPEAKERS);
  const [media, setMedia] = useState<MediaStates>({});
  const [pinned, setPinned] = useState(true);
  const [position, setPosition] = useState<OverlayPosition>(DEFAULT_OVERLAY_POSITION);
  const positionRef = useRef(position);
  positionRef.current = position;
  // Set by the hide button; cleared when a new call starts or another page shows the window.
  const hiddenByUser = useRef(false);
  const inCall = useRef(false);
  const anchoring = useRef<Anchoring | undefined>(undefined);
  const cardRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let cancelled = false;
    const unlistens: Array<() => Promise<void>> = [];
    void waitForShell().then(async (loaded) => {
      if (cancelled || !loaded) return;
      // A reload must not disagree with the window: the page starts pinned.
      loaded.setAlwaysOnTop(true).catch(() => undefined);
      const subscribe = async <T,>(event: string, handler: (payload: T) => void) => {
        const unlisten = await loaded.listen<T>(event, handler).catch(() => undefined);
        if (!unlisten) return;
        if (cancelled) void unlisten();
        else unlistens.push(unlisten);
      };
      await subscribe<unknown>(OVERLAY_EVENTS.callState, (payload) => {
        const next = asCallState(payload);
        if (!inCall.current && next.isInCall) hiddenByUser.current = false;
        inCall.current = next.isInCall;
        setCall(next);
      });
      await subscribe<unknown>(OVERLAY_EVENTS.speakerState, (payload) =>
        setSpeakers(asSpeakerState(payload)),
      );
      await subscribe<OverlayMediaState>(OVERLAY_EVENTS.mediaState, (payload) =>
        setMedia((states) => mergeMediaState(states, payload ?? ({} as OverlayMediaState))),
      );
      await subscribe<unknown>(OVERLAY_EVENTS.setPosition, (payload) => {
        // Only another page places the window while the user keeps it hidden.
        hiddenByUser.current = false;
        if (typeof payload === 'string') setPosition(payload as OverlayPosition);
      });
      if (!cancelled) setShell(loaded);
    });
    return () => {
      cancelled = true;
      for (const unlisten of unlistens) void unlisten().catch(() => undefined);
    };
  }, [waitForShell]);

  useEffect(() => {
    const shown = () => {
      if (document.visibilityState === 'visible') hiddenByUser.current = false;
    };
    document.addEventListener('visibilitychange', shown);
    return () => document.removeEventListener('visibilitychange', shown);
  }, []);

  useEffect(() => {
    if (!shell) return;
    const created = createAnchoring(
      shell,
      { position: () => positionRef.current, hiddenByUser: () => hiddenByUser.current },
      (error) => logger.error('Window resize error:', error),
    );
    anchoring.current = created;
    return () => {
      created.dispose();
      anchoring.current = undefined;
    };
  }, [shell]);

  const showCard = call.isInCall && call.participants.length > 0;

  // An empty window never takes a click meant for what lies below it.
  useEffect(() => {
    shell?.setClickThrough(!showCard).catch(() => undefined);
  }, [shell, showCard]);

  const lastAnchored = useRef<{ position: OverlayPosition; card: boolean } | undefined>(undefined);
  useEffect(() => {
    if (!shell) return;
    const last = lastAnchored.current;
    lastAnchored.current = { position, card: showCard };
    const firstShown = showCard && !last?.card;
    const moved = last !== undefined && last.position !== position;
    if (firstShown || moved) anchoring.current?.anchorNow();
  }, [shell, position, showCard]);

  useLayoutEffect(() => {
    const card = cardRef.current;
    if (!card || !shell) return;
    const observer = new ResizeObserver(() => {
      const box = card.getBoundingClientRect();
      anchoring.current?.cardResized(box.width, box.height);
    });
    observer.observe(card);
    return () => observer.disconnect();
  }, [shell, showCard]);

  if (!showCard) return null;

  const togglePin = () => {
    if (!shell) return;
    const next = !pinned;
    shell
      .setAlwaysOnTop(next)
      .then(() => setPinned(next))
      .catch(() => undefined);
  };
  const hide = () => {
    hiddenByUser.current = true;
    shell?.hide().catch(() => undefined);
  };
  const drag = (event: MouseEvent) => {
    if (event.button !== 0 || (event.target as Element).closest('button')) return;
    shell?.startDragging().catch(() => undefined);
  };
  const rows = call.participants.map((p) => participantView(p, speakers, media));

  return (
    <div className={`ov-viewport ov-${cornerOf(position)}`}>
      <div className="ov-card" ref={cardRef} data-testid="overlay-card">
        <div className="ov-title" onMouseDown={drag}>
          <span className="ov-dot" />
          <span className="ov-channel">{call.channelName || t`Voice Channel`}</span>
          <button
            type="button"
            className="ov-button"
            title={pinned ? t`Unpin from top` : t`Pin on top`}
            aria-pressed={pinned}
            onClick={togglePin}
          >
            <PinIcon filled={pinned} />
          </button>
          <button type="button" className="ov-button" title={t`Hide overlay`} onClick={hide}>
            <HideIcon />
          </button>
        </div>
        <ul className="ov-list">
          {rows.map((row, index) => (
            <Row key={row.key ?? `#${index}`} row={row} />
          ))}
        </ul>
      </div>
    </div>
  );
}

function Row({ row }: { row: ParticipantView }) {
  const quiet = row.isMuted && !row.speaking;
  return (
    <li
      className={`ov-row${row.speaking ? ' ov-speaking' : ''}${quiet ? ' ov-muted' : ''}`}
      data-testid="overlay-participant"
    >
      <span className="ov-avatar">
        {row.avatarUrl ? <img src={row.avatarUrl} alt="" /> : initials(row.name)}
      </span>
      <span className="ov-name">{row.name}</span>
      <span className="ov-flags">
        {row.isMuted && (
          <span className="ov-flag ov-danger" data-flag="muted">
            <MicOffIcon />
          </span>
        )}
        {row.isDeafened && (
          <span className="ov-flag ov-danger" data-flag="deafened">
            <HeadphonesOffIcon />
          </span>
        )}
        {row.isCameraOn && (
          <span className="ov-flag ov-camera" data-flag="camera">
            <CameraIcon />
          </span>
        )}
        {row.isScreenSharing && (
          <span className="ov-flag ov-screen" data-flag="screen">
            <ScreenIcon />
          </span>
        )}
      </span>
    </li>
  );
}
