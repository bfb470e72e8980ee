import { memo, useMemo, useRef, type ComponentProps, type ReactNode } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkBreaks from 'remark-breaks';
import remarkGfm from 'remark-gfm';
import { Atom, Callout, Range } from './atoms';
import { CodeBlock } from './CodeBlock';
import { RendererContext, type HostCallbacks } from './context';
import { MessageImage, MessageLink, urlTransform } from './links';
import { prepareCached } from './prepass';
import { remarkPlatform } from './remarkPlatform';
import { RANGE_KINDS, type RangeKind } from './tokens';
import type { MarkdownRendererProps } from './types';
import './markdown.css';

type SpanProps = ComponentProps<'span'> & { 'data-vn-token'?: string; 'data-vn-range'?: string; 'data-vn-in-link'?: string };
type DivProps = ComponentProps<'div'> & { 'data-vn-range'?: string; 'data-vn-callout'?: string };

function rangeKind(value: string | undefined): RangeKind | null {
  return RANGE_KINDS.find((kind) => kind === value) ?? null;
}

function Span({ children, ...props }: SpanProps & { node?: unknown }): ReactNode {
  const token = props['data-vn-token'];
  if (token !== undefined) return <Atom index={Number(token)} inLink={props['data-vn-in-link'] !== undefined} />;
  const kind = rangeKind(props['data-vn-range']);
  if (kind) return <Range kind={kind} block={false}>{children}</Range>;
  return <span>{children}</span>;
}

function Div({ children, ...props }: DivProps & { node?: unknown }): ReactNode {
  const callout = props['data-vn-callout'];
  if (callout) return <Callout type={callout}>{children}</Callout>;
  const kind = rangeKind(props['data-vn-range']);
  if (kind) return <Range kind={kind} block>{children}</Range>;
  return <div>{children}</div>;
}

function Code({ className, children }: ComponentProps<'code'> & { node?: unknown }): ReactNode {
  const text = String(children ?? '');
  const language = /(?:^|\s)language-([\w+#-]+)/.exec(className ?? '')?.[1] ?? null;
  if (language === null && !text.includes('\n')) return <code className="md-inline-code">{children}</code>;
  return <CodeBlock language={language} code={text.replace(/\n$/, '')} />;
}

// The code block draws its own frame.
function Pre({ children }: ComponentProps<'pre'>): ReactNode {
  return children;
}

function Table({ children }: ComponentProps<'table'>): ReactNode {
  return (
    <div className="md-table-scroll">
      <table>{children}</table>
    </div>
  );
}

// One table for every message: the pieces read the message's tokens and callbacks from context.
const ELEMENTS: Components = {
  a: ({ href, children }) => <MessageLink href={href}>{children}</MessageLink>,
  img: ({ src, alt }) => <MessageImage src={typeof src === 'string' ? src : undefined} alt={alt} />,
  code: Code,
  pre: Pre,
  span: Span as Components['span'],
  div: Div as Components['div'],
  table: Table,
};

const REMARK_BASE = [remarkGfm, remarkBreaks];
const MarkdownTree = memo(function MarkdownTree({ content }: { content: string }) {
  const prepared = prepareCached(content);
  const plugins = useMemo(() => [...REMARK_BASE, remarkPlatform(prepared.tokens)], [prepared]);
  return (
    <Markdown remarkPlugins={plugins} components={ELEMENTS} urlTransform={urlTransform}>
      {prepared.source}
    </Markdown>
  );
});

export function MarkdownRenderer({ content, className, ...host }: MarkdownRendererProps) {
  const hostRef = useRef<HostCallbacks>(host);
  hostRef.current = host;
  const tokens = content ? prepareCached(content).tokens : null;
  const context = useMemo(() => ({ tokens: tokens ?? [], host: hostRef }), [tokens]);
  if (!content) return null;
  return (
    <div className={className ? `markdown-content ${className}` : 'markdown-content'}>
      <RendererContext.Provider value={context}>
        <MarkdownTree content={content} />
      </RendererContext.Provider>
    </div>
  );
}
