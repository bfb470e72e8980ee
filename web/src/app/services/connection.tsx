// Connection status: the offline banner at once, the reconnect overlay when it lasts 5 s. Only a
// lost gateway connection counts: the first connect of a session is no trouble worth showing.
import { Trans } from '@lingui/react/macro';
import { Button } from '../../components/Button';
import { useEffect, useState } from 'react';
import { useOnline } from '../../lib/online';
import { socketService } from '../../realtime/socketService';
import { useSocket } from '../../realtime/useSocket';

export const OVERLAY_AFTER_MS = 5_000;
const RETRY_BUSY_MS = 3_000;

export interface ConnectionStatus {
  isOnline: boolean;
  showBanner: boolean;
  showOverlay: boolean;
}

export function useConnectionStatus(): ConnectionStatus {
  const isOnline = useOnline();
  const { status } = useSocket();
  const trouble = !isOnline || status === 'lost';
  const [lasting, setLasting] = useState(false);

  useEffect(() => {
    setLasting(false);
    if (!trouble) return;
    const timer = setTimeout(() => setLasting(true), OVERLAY_AFTER_MS);
    return () => clearTimeout(timer);
  }, [trouble]);

  return {
    isOnline,
    showBanner: trouble && !lasting,
    showOverlay: trouble && lasting,
  };
}

function retry(setBusy: (busy: boolean) => void) {
  socketService.refresh();
  setBusy(true);
  setTimeout(() => setBusy(false), RETRY_BUSY_MS);
}

export function OfflineBanner({ status, top }: { status: ConnectionStatus; top: number }) {
  const [dismissed, setDismissed] = useState(false);
  const [busy, setBusy] = useState(false);
  const trouble = status.showBanner || status.showOverlay;
  useEffect(() => {
    if (!trouble) setDismissed(false);
  }, [trouble]);
  if (!status.showBanner || dismissed) return null;
  return (
    <div
      className={`offline-banner ${status.isOnline ? 'offline-banner-warning' : 'offline-banner-danger'}`}
      role="status"
      style={{ top }}
    >
      <span>{status.isOnline ? <Trans>Reconnecting to Vornel...</Trans> : <Trans>No internet connection</Trans>}</span>
      {status.isOnline && (
        <Button size="sm" busy={busy} onClick={() => retry(setBusy)}>
          <Trans>Retry</Trans>
        </Button>
      )}
      <Button size="sm" onClick={() => setDismissed(true)}>
        <Trans>Dismiss</Trans>
      </Button>
    </div>
  );
}

export function ReconnectOverlay({ status, top }: { status: ConnectionStatus; top: number }) {
  if (!status.showOverlay) return null;
  return (
    <div className="reconnect-overlay" role="alert" style={{ top }}>
      <img className="pulse-logo" src="/images/logo.png" alt="" />
      {status.isOnline ? (
        <>
          <h2 className="screen-heading">
            <Trans>Reconnecting to Vornel…</Trans>
          </h2>
          <p className="screen-text">
            <Trans>Hang tight, we're restoring your session</Trans>
          </p>
        </>
      ) : (
        <>
          <h2 className="screen-heading">
            <Trans>No internet connection</Trans>
          </h2>
          <p className="screen-text">
            <Trans>We'll reconnect automatically when you're back online</Trans>
          </p>
        </>
      )}
      <div className="slide-bar" />
      {status.isOnline && (
        <Button variant="primary" onClick={() => socketService.refresh()}>
          <Trans>Retry now</Trans>
        </Button>
      )}
    </div>
  );
}
