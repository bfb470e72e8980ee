import { useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { PrismAsyncLight } from 'react-syntax-highlighter';
import { clock } from '../../lib/clock';
import { createLogger } from '../../lib/logger';

const logger = createLogger('messageText');
const COPIED_MS = 2000;
// The highlighter lists its grammars on itself; its type declarations leave that out.
const GRAMMARS = new Set<string>((PrismAsyncLight as unknown as { supportedLanguages: string[] }).supportedLanguages);

const ALIASES: Readonly<Record<string, string>> = {
  js: 'javascript', jsx: 'jsx', ts: 'typescript', py: 'python', sh: 'bash', shell: 'bash', zsh: 'bash',
  yml: 'yaml', md: 'markdown', rb: 'ruby', cs: 'csharp', 'c++': 'cpp', html: 'markup', xml: 'markup',
  svg: 'markup', rs: 'rust', kt: 'kotlin', golang: 'go', ps1: 'powershell', dockerfile: 'docker',
};

// Only names of known grammars reach the loader table (never "constructor" or "__proto__").
function grammarOf(language: string | null): string {
  const lower = language?.toLowerCase() ?? 'text';
  const name = Object.hasOwn(ALIASES, lower) ? ALIASES[lower]! : lower;
  return GRAMMARS.has(name) ? name : 'text';
}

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

  const grammar = grammarOf(language);
  return (
    <div className="md-code-block" data-grammar={grammar}>
      <div className="md-code-header">
        <span className="md-code-language">{language ?? 'plaintext'}</span>
        <button type="button" className="md-code-copy" title={copied ? t`Copied!` : t`Copy code`} onClick={copy}>
          {copied ? t`Copied` : t`Copy`}
        </button>
      </div>
      <PrismAsyncLight
        language={grammar}
        useInlineStyles={false}
        PreTag="pre"
        className="md-code-body"
      >
        {code}
      </PrismAsyncLight>
    </div>
  );
}
