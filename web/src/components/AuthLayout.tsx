// The shared column of the sign-in, registration and recovery pages, with an optional hero beside it.
import { useLingui } from '@lingui/react/macro';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { HostedLogo } from './HostedLogo';
import './authLayout.css';

export function AuthLayout({
  heading,
  subtitle,
  wide = false,
  hero,
  children,
}: {
  heading?: ReactNode;
  subtitle?: ReactNode;
  wide?: boolean;
  /** Shown beside the column on wide screens only. */
  hero?: ReactNode;
  children: ReactNode;
}) {
  const { t } = useLingui();
  const column = (
    <div className={wide ? 'auth-column auth-column-wide' : 'auth-column'}>
      <Link to="/" className="auth-logo" aria-label={t`Vornel`}>
        <HostedLogo />
      </Link>
      {(heading || subtitle) && (
        <header className="auth-header">
          {heading && <h1 className="auth-heading">{heading}</h1>}
          {subtitle && <p className="auth-subtitle">{subtitle}</p>}
        </header>
      )}
      {children}
    </div>
  );
  return (
    <main className={hero ? 'auth-page auth-page-hero' : 'auth-page'}>
      {hero && <aside className="auth-hero">{hero}</aside>}
      {column}
    </main>
  );
}

/** The page's one notice: a page shows at most one at a time. */
export function Notice({ kind, children }: { kind: 'error' | 'success' | 'info'; children: ReactNode }) {
  return (
    <div className={`auth-notice auth-notice-${kind}`} role={kind === 'error' ? 'alert' : 'status'}>
      {children}
    </div>
  );
}
