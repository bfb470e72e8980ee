// The loading screen (at most 5 s) and the initialization error screen.
import { Trans } from '@lingui/react/macro';
import { Button } from '../../components/Button';
import { useEffect, useState } from 'react';
import { HostedLogo } from '../../components/HostedLogo';

/** One progress step: fast at first, slower as it nears 95, never above it. */
export function nextProgress(value: number, random: () => number = Math.random): number {
  const between = (low: number, high: number) => low + random() * (high - low);
  const step =
    value < 30 ? between(4, 12) : value < 60 ? between(2, 7) : value < 85 ? between(0.5, 2.5) : between(0.1, 0.6);
  return Math.min(95, value + step);
}

export function LoadingScreen({ done }: { done: boolean }) {
  const [progress, setProgress] = useState(0);
  useEffect(() => {
    if (done) return;
    const timer = setInterval(() => setProgress((value) => nextProgress(value)), 100);
    return () => clearInterval(timer);
  }, [done]);
  const shown = done ? 100 : progress;
  return (
    <div className="loading-screen" role="status">
      <HostedLogo className="loading-logo" />
      <div className="loading-label">
        <Trans>Loading Vornel</Trans>
      </div>
      <div className="loading-bar">
        <div className="loading-bar-fill" style={{ width: `${shown}%` }} />
      </div>
      <div className="loading-percent">{Math.round(shown)}%</div>
    </div>
  );
}

export function InitializationError({ message }: { message: string }) {
  return (
    <div className="init-error" role="alert">
      <h1 className="screen-heading">
        <Trans>Initialization Error</Trans>
      </h1>
      <p className="screen-text">{message}</p>
      <Button variant="primary" onClick={() => window.location.reload()}>
        <Trans>Retry</Trans>
      </Button>
    </div>
  );
}
