import { useEffect, useState } from 'react';
import { createLogger } from '../../lib/logger';
import { katexReady, loadKatex, MAX_MATH_SOURCE } from './katexLoader';

const logger = createLogger('messageText');

interface Props {
  source: string;
  display: boolean;
}

type Shown = { state: 'loading' } | { state: 'failed' } | { state: 'ready'; html: string };

function renderNow(source: string, display: boolean): Shown {
  const render = katexReady();
  if (!render) return { state: 'loading' };
  if (source.length > MAX_MATH_SOURCE) return { state: 'failed' };
  try {
    return { state: 'ready', html: render(source, display) };
  } catch (error) {
    logger.warn('Could not render math:', error);
    return { state: 'failed' };
  }
}

export function MathExpression({ source, display }: Props) {
  const [shown, setShown] = useState<Shown>(() => renderNow(source, display));
  useEffect(() => {
    const now = renderNow(source, display);
    setShown(now);
    if (now.state !== 'loading') return;
    let live = true;
    loadKatex().then(
      () => live && setShown(renderNow(source, display)),
      (error: unknown) => {
        logger.warn('Could not load math rendering:', error);
        if (live) setShown({ state: 'failed' });
      },
    );
    return () => {
      live = false;
    };
  }, [source, display]);

  const className = display ? 'md-math md-math-block' : 'md-math md-math-inline';
  const written = display ? `$$${source}$$` : `$${source}$`;
  if (shown.state === 'ready') {
    return <span className={className} data-math="rendered" dangerouslySetInnerHTML={{ __html: shown.html }} />;
  }
  if (shown.state === 'failed') {
    return (
      <span className={className} data-math="failed">
        <code className="md-math-error">{written}</code>
      </span>
    );
  }
  return (
    <span className={className} data-math="pending">
      <span className="md-math-source">{written}</span>
    </span>
  );
}
