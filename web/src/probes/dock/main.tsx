// A test page for the frame's resource dock alone, against whatever bridge the page has: inside
// the shell its real monitor; never part of the web client. `?expanded=1` opens the dock; with
// report=1 it prints one `DOCK-PROBE {…}` line whenever the shown figures change, since nothing
// can reach into a page of the shell.
import { I18nProvider } from '@lingui/react';
import { createRoot } from 'react-dom/client';
import { ResourceDock } from '../../features/resourceDock';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { isDesktopShell } from '../../lib/bridge';
import type { DockFigures, DockProbe, DockProbeReport } from './types';

const query = new URLSearchParams(window.location.search);
if (query.get('expanded') === '1') localStorage.setItem('vornel-resource-dock-expanded', '1');

function figures(): DockFigures | null {
  const text = (name: string) => document.querySelector(`[data-testid="resource-dock-${name}"]`)?.textContent;
  const [cpu, ram, rx, tx] = [text('cpu'), text('ram'), text('rx'), text('tx')];
  return cpu == null || ram == null || rx == null || tx == null ? null : { cpu, ram, rx, tx };
}

function reportChanges(): void {
  let last = '';
  const print = () => {
    const shown = figures();
    if (!shown) return;
    const line: DockProbeReport = { inShell: isDesktopShell, ...shown };
    const text = JSON.stringify(line);
    if (text === last) return;
    last = text;
    console.log(`DOCK-PROBE ${text}`);
  };
  new MutationObserver(print).observe(document.body, { subtree: true, childList: true, characterData: true });
  print();
}

const ready = activateEnglish().then(() => {
  createRoot(document.getElementById('root')!).render(
    <I18nProvider i18n={i18n}>
      <ResourceDock />
    </I18nProvider>,
  );
  if (query.get('report') === '1') reportChanges();
});

const probe: DockProbe = { inShell: isDesktopShell, ready, figures };
window.dockProbe = probe;
