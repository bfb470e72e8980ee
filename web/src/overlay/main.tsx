// The overlay window's page. It loads no language pack and reads no storage; without the shell's
// bridge it stays empty.
import { I18nProvider } from '@lingui/react';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { activateEnglish, i18n } from '../i18n/catalogs';
import { isDesktopShell } from '../lib/bridge';
import { OverlayApp } from './OverlayApp';
import type { OverlayShell } from './shellCalls';
import './overlay.css';

const CHECK_EVERY_MS = 100;
const CHECKS = 50;

let loaded: OverlayShell | undefined;
if (isDesktopShell) {
  void import('./shellCalls').then((module) => {
    loaded = module.overlayShell;
  });
}

// Checks for the loaded calls every 100 ms for 5 s; after that the page stays inert.
function waitForShell(): Promise<OverlayShell | undefined> {
  if (!isDesktopShell) return Promise.resolve(undefined);
  return new Promise((resolve) => {
    let checks = 0;
    const check = () => {
      if (loaded || ++checks > CHECKS) resolve(loaded);
      else setTimeout(check, CHECK_EVERY_MS);
    };
    check();
  });
}

void activateEnglish().then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <I18nProvider i18n={i18n}>
        <OverlayApp waitForShell={waitForShell} />
      </I18nProvider>
    </StrictMode>,
  );
});
