import type { MarkdownRendererProps } from './types';

export function MarkdownRenderer({ content, className }: MarkdownRendererProps) {
  if (!content) return null;
  const classes = className ? `markdown-content ${className}` : 'markdown-content';
  return <div className={classes} style={{ whiteSpace: 'pre-wrap' }}>{content}</div>;
}
