// Browser only: offers to open the current page in the desktop client.
import { Trans, useLingui } from '@lingui/react/macro';
import { Button } from '../../components/Button';
import { useEffect, useState } from 'react';
import { isDesktopShell } from '../../lib/bridge';
import { clock } from '../../lib/clock';
import { config } from '../../lib/config';
import { STORAGE_KEYS } from '../../lib/storageKeys';

const DISMISS_MS = 24 * 60 * 60 * 1000;
const PROBE_FRAME_MS = 2_000;
const NARROW_PX = 480;

type Device = 'ios' | 'android' | 'desktop';

function device(userAgent = navigator.userAgent): Device {
  if (/iPad|iPhone|iPod/.test(userAgent)) return 'ios';
  if (/Android/.test(userAgent)) return 'android';
  return 'desktop';
}

function isDismissed(): boolean {
  try {
    const at = Number(localStorage.getItem(STORAGE_KEYS.openInAppDismissed));
    return Number.isFinite(at) && at > 0 && clock.now() - at < DISMISS_MS;
  } catch {
    return false;
  }
}

function deepLink(path: string): string {
  return `vornel://${path.replace(/^\/+/, '')}`;
}

function androidIntent(path: string, fallback: string): string {
  return `intent://${path.replace(/^\/+/, '')}#Intent;scheme=vornel;package=${config.androidAppId};S.browser_fallback_url=${encodeURIComponent(fallback)};end`;
}

export function OpenInAppBanner({ deepPath, downloadUrl }: { deepPath: string; downloadUrl?: string }) {
  const [hidden, setHidden] = useState(() => isDesktopShell || isDismissed());
  const { t } = useLingui();
  const kind = device();

  useEffect(() => {
    if (hidden || kind !== 'desktop') return;
    const frame = document.createElement('iframe');
    frame.style.display = 'none';
    frame.src = deepLink(deepPath);
    document.body.append(frame);
    const timer = clock.setTimeout(() => frame.remove(), PROBE_FRAME_MS);
    return () => {
      clock.clearTimeout(timer);
      frame.remove();
    };
    // One try when the banner first shows.
  }, []);

  if (hidden) return null;
  const store =
    kind === 'ios'
      ? { href: config.appStoreUrl, label: t`Get on App Store` }
      : kind === 'android'
        ? { href: config.playStoreUrl, label: t`Get on Play Store` }
        : { href: downloadUrl ?? config.downloadUrl, label: t`Download` };
  const narrow = window.innerWidth < NARROW_PX;
  const openLabel = narrow ? t`Open` : kind === 'desktop' ? t`Open in desktop` : t`Open in Vornel`;
  const open = () => {
    window.location.href = kind === 'android' ? androidIntent(deepPath, config.playStoreUrl) : deepLink(deepPath);
  };
  const dismiss = () => {
    try {
      localStorage.setItem(STORAGE_KEYS.openInAppDismissed, String(clock.now()));
    } catch {
      // Hidden for this page view all the same.
    }
    setHidden(true);
  };
  return (
    <section className="open-in-app" aria-label={t`Open in Vornel desktop app`}>
      <img src="/images/logo.png" alt="" />
      <div>
        <strong>
          <Trans>Open this in the Vornel desktop app?</Trans>
        </strong>
        <p>
          <Trans>Faster, smoother, and uses ~90MB of RAM.</Trans>
        </p>
      </div>
      <Button variant="primary" size="sm" onClick={open}>
        {openLabel}
      </Button>
      <a href={store.href} target="_blank" rel="noopener noreferrer">
        {store.label}
      </a>
      <Button variant="link" size="sm" onClick={dismiss}>
        <Trans>Continue in browser</Trans>
      </Button>
    </section>
  );
}
