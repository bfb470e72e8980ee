// The shared column of the sign-in, registration and recovery pages.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { HostedLogo } from './HostedLogo';
import './authLayout.css';

export function AuthLayout({
  heading,
  subtitle,
  wide = false,
  children,
}: {
  heading?: ReactNode;
  subtitle?: ReactNode;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <main className={wide ? 'auth-page auth-page-wide' : 'auth-page'}>
      <div className="auth-column">
        <Link to="/" className="auth-logo">
          <HostedLogo />
        </Link>
        {heading && <h1 className="auth-heading">{heading}</h1>}
        {subtitle && <p className="auth-subtitle">{subtitle}</p>}
        {children}
      </div>
    </main>
  );
}

export function Notice({ kind, children }: { kind: 'error' | 'success' | 'info'; children: ReactNode }) {
  return (
    <div className={`auth-notice auth-notice-${kind}`} role={kind === 'error' ? 'alert' : 'status'}>
      {children}
    </div>
  );
}
