import { useState } from 'react';
import { config } from '../lib/config';

/** The platform's hosted logo, or the client's own when the hosted one cannot be loaded. */
export function HostedLogo({ className }: { className?: string }) {
  const [src, setSrc] = useState(config.logoUrl);
  return (
    <img
      className={className}
      src={src}
      alt=""
      onError={() => {
        if (src !== '/images/logo.png') setSrc('/images/logo.png');
      }}
    />
  );
}
