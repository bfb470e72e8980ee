// Connection status: the offline banner at once, the reconnect overlay when it lasts 5 s.
import { Trans } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { socketService } from '../../realtime/socketService';

const POLL_MS = 1_000;
export const OVERLAY_AFTER_MS = 5_000;
const RETRY_BUSY_MS = 3_000;

export interface ConnectionStatus {
  isOnline: boolean;
  isConnected: boolean;
  showBanner: boolean;
  showOverlay: boolean;
}

export function useConnectionStatus(online?: boolean): ConnectionStatus {
  const [browserOnline, setBrowserOnline] = useState(() => navigator.onLine);
  const [isConnected, setConnected] = useState(() => socketService.isConnected);
  const [troubleSince, setTroubleSince] = useState<number | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const isOnline = online ?? browserOnline;

  useEffect(() => {
    const update = () => setBrowserOnline(navigator.onLine);
    window.addEventListener('online', update);
    window.addEventListener('offline', update);
    const poll = setInterval(() => {
      setConnected(socketService.isConnected);
      setNow(Date.now());
    }, POLL_MS);
    return () => {
      window.removeEventListener('online', update);
      window.removeEventListener('offline', update);
      clearInterval(poll);
    };
  }, []);

  const healthy = isOnline && isConnected;
  useEffect(() => {
    setTroubleSince(healthy ? null : Date.now());
    setNow(Date.now());
  }, [healthy]);

  const lasting = troubleSince !== null && now - troubleSince >= OVERLAY_AFTER_MS;
  return { isOnline, isConnected, showBanner: !healthy && !lasting, showOverlay: !healthy && lasting };
}

function retry(setBusy: (busy: boolean) => void) {
  socketService.refresh();
  setBusy(true);
  setTimeout(() => setBusy(false), RETRY_BUSY_MS);
}

export function OfflineBanner({ status, top }: { status: ConnectionStatus; top: number }) {
  const [dismissed, setDismissed] = useState(false);
  const [busy, setBusy] = useState(false);
  const healthy = status.isOnline && status.isConnected;
  useEffect(() => {
    if (healthy) setDismissed(false);
  }, [healthy]);
  if (!status.showBanner || dismissed) return null;
  return (
    <div
      className={`offline-banner ${status.isOnline ? 'offline-banner-warning' : 'offline-banner-danger'}`}
      role="status"
      style={{ top }}
    >
      <span>{status.isOnline ? <Trans>Reconnecting to Vornel...</Trans> : <Trans>No internet connection</Trans>}</span>
      {status.isOnline && (
        <button type="button" disabled={busy} onClick={() => retry(setBusy)}>
          <span className={busy ? 'spin' : undefined} aria-hidden="true">
            ⟳
          </span>{' '}
          <Trans>Retry</Trans>
        </button>
      )}
      <button type="button" onClick={() => setDismissed(true)}>
        <Trans>Dismiss</Trans>
      </button>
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
          <h2>
            <Trans>Reconnecting to Vornel…</Trans>
          </h2>
          <p>
            <Trans>Hang tight, we're restoring your session</Trans>
          </p>
        </>
      ) : (
        <>
          <h2>
            <Trans>No internet connection</Trans>
          </h2>
          <p>
            <Trans>We'll reconnect automatically when you're back online</Trans>
          </p>
        </>
      )}
      <div className="slide-bar" />
      {status.isOnline && (
        <button type="button" onClick={() => socketService.refresh()}>
          <Trans>Retry now</Trans>
        </button>
      )}
    </div>
  );
}
