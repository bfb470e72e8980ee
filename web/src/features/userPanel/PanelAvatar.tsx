// The user's picture with the status dot; a generic person mark when there is no usable picture.
import { useState } from 'react';
import { isSafeUrl } from '../../lib/safeUrl';
import type { OwnStatus } from './status';
import { StatusDot } from './StatusDot';

/** `fallback` replaces a missing or failed picture; without one the person mark shows. */
export function PanelAvatar({
  src,
  fallback,
  status,
  size = 36,
}: {
  src?: string | null;
  fallback?: string;
  status: OwnStatus;
  size?: number;
}) {
  const [failed, setFailed] = useState<string | null>(null);
  const picture = (src && failed !== src && isSafeUrl(src) ? src : null) ?? fallback ?? null;
  return (
    <span className="vn-panel-avatar" style={{ width: size, height: size }}>
      {picture ? (
        <img src={picture} alt="" width={size} height={size} onError={() => setFailed(picture)} />
      ) : (
        <svg viewBox="0 0 24 24" aria-hidden="true" className="vn-panel-avatar-mark">
          <circle cx="12" cy="9" r="4" />
          <path d="M4 20c0-4 3.6-6.5 8-6.5s8 2.5 8 6.5" />
        </svg>
      )}
      <StatusDot status={status} />
    </span>
  );
}
