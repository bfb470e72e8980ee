import { useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { PrismAsyncLight } from 'react-syntax-highlighter';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';

const logger = createLogger('messageText');
const COPIED_MS = 2000;

interface Props {
  language: string | null;
  code: string;
}

// The highlighter shows the plain code in the same box until the grammar has loaded.
export function CodeBlock({ language, code }: Props) {
  const { t } = useLingui();
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = clock.setTimeout(() => setCopied(false), COPIED_MS);
    return () => clock.clearTimeout(timer);
  }, [copied]);

  const copy = () => {
    navigator.clipboard.writeText(code).then(
      () => setCopied(true),
      (error: unknown) => logger.error('Failed to copy:', error),
    );
  };

  return (
    <div className="md-code-block">
      <div className="md-code-header">
        <span className="md-code-language">{language ?? 'plaintext'}</span>
        <button type="button" className="md-code-copy" title={copied ? t`Copied!` : t`Copy code`} onClick={copy}>
          {copied ? t`Copied` : t`Copy`}
        </button>
      </div>
      <PrismAsyncLight
        language={language ?? 'text'}
        useInlineStyles={false}
        PreTag="pre"
        className="md-code-body"
      >
        {code}
      </PrismAsyncLight>
    </div>
  );
}
