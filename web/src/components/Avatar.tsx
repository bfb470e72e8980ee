// A person's picture, or their initials on a colour of their own when there is none or it fails.
import { useState } from 'react';
import { isSafeUrl } from '../lib/safeUrl';
import './Avatar.css';

const GROUNDS = ['--theme-accent', '--theme-color-info', '--theme-color-success', '--theme-color-warning', '--theme-color-dnd'];

export function initials(name: string): string {
  const words = name.trim().split(/[\s_.-]+/).filter(Boolean);
  const letters = words.length > 1 ? [words[0]![0], words[1]![0]] : [...(words[0] ?? '?')].slice(0, 2);
  return letters.join('').toUpperCase();
}

function groundOf(name: string): string {
  let hash = 0;
  for (const char of name) hash = (hash * 31 + char.charCodeAt(0)) >>> 0;
  return `var(${GROUNDS[hash % GROUNDS.length]})`;
}

export function Avatar({ name, src, size = 40 }: { name: string; src?: string | null; size?: number }) {
  const [failed, setFailed] = useState(false);
  const picture = src && !failed && isSafeUrl(src) ? src : null;
  return (
    <span
      className="vn-avatar"
      role="img"
      aria-label={name}
      style={{ width: size, height: size, fontSize: size * 0.4, ['--vn-avatar-ground' as string]: picture ? undefined : groundOf(name) }}
    >
      {picture ? <img src={picture} alt="" onError={() => setFailed(true)} /> : <span aria-hidden="true">{initials(name)}</span>}
    </span>
  );
}
