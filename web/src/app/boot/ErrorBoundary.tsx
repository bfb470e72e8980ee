// Catches view failures; a stale page chunk (a new build replaced the old files) reloads once.
import { Trans } from '@lingui/react/macro';
import { Button } from '../../components/Button';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';
import { STORAGE_KEYS } from '../../lib/storageKeys';
import { describeError } from '../../lib/result';

const logger = createLogger('ErrorBoundary');

const STALE_CHUNK = [
  'Failed to fetch dynamically imported module',
  'Importing a module script failed',
  'Loading chunk',
  'Loading CSS chunk',
];

export function isStaleChunkError(error: unknown): boolean {
  const message = describeError(error);
  return STALE_CHUNK.some((fragment) => message.includes(fragment));
}

interface Props {
  name?: string;
  message?: string;
  children: ReactNode;
}

interface State {
  error: Error | null;
  failures: number;
}

function readMarker(): string | null {
  try {
    return sessionStorage.getItem(STORAGE_KEYS.chunkReloadAttempted);
  } catch {
    return null;
  }
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, failures: 0 };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    const name = this.props.name ?? 'Unknown';
    logger.error('Error caught by boundary:', String(error), info.componentStack, name);
    this.setState((state) => ({ failures: state.failures + 1 }));
    try {
      if (!isStaleChunkError(error)) {
        sessionStorage.removeItem(STORAGE_KEYS.chunkReloadAttempted);
      } else if (readMarker() === null) {
        sessionStorage.setItem(STORAGE_KEYS.chunkReloadAttempted, String(clock.now()));
        logger.warn('Stale chunk detected — reloading to pick up new build');
        window.location.reload();
      } else {
        logger.error('Chunk load failed even after reload — likely offline or CDN issue');
      }
    } catch (storageError) {
      logger.warn('Chunk reload marker unavailable:', storageError);
    }
  }

  private readonly tryAgain = () => {
    if (this.state.failures > 3) window.location.reload();
    else this.setState({ error: null });
  };

  render(): ReactNode {
    if (!this.state.error) return this.props.children;
    return (
      <div className="error-view" role="alert">
        <h1 className="screen-heading">
          <Trans>Something went wrong</Trans>
        </h1>
        <p className="screen-text">
          {this.props.message ?? (
            <Trans>We're sorry, but something unexpected happened. Please try refreshing the page.</Trans>
          )}
        </p>
        {this.state.failures >= 3 && (
          <p className="screen-text">
            <Trans>Multiple errors detected. Consider refreshing the page.</Trans>
          </p>
        )}
        <div className="error-view-buttons">
          <Button variant="primary" onClick={this.tryAgain}>
            <Trans>Try Again</Trans>
          </Button>
          <Button onClick={() => window.location.assign('/')}>
            <Trans>Go Home</Trans>
          </Button>
        </div>
      </div>
    );
  }
}
