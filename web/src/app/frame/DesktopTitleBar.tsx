// The main window's title bar inside the shell: drag areas, the tabs when signed in, and the
// window controls. While it is there, presses on `data-drag-region` elements move the window.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useState, type ReactNode } from 'react';
import { installDragRegions } from '../../lib/dragRegions';
import { createLogger } from '../../lib/logger';
import { closeWindow, isWindowEnlarged, minimizeWindow, onWindowResized, toggleWindowEnlarged } from '../../lib/shellWindow';
import { TAB_BAR_HEIGHT } from './tabBarHeight';
import './titleBar.css';

const logger = createLogger('DesktopTitleBar');

/** Maximised or full screen, read after mounting and after every resize of the window. */
function useEnlarged(): boolean {
  const [enlarged, setEnlarged] = useState(false);
  useEffect(() => {
    let live = true;
    let unlisten: (() => Promise<void>) | null = null;
    const read = () => void isWindowEnlarged().then((value) => live && setEnlarged(value));
    read();
    onWindowResized(read).then(
      (stop) => {
        if (live) unlisten = stop;
        else void stop();
      },
      (error: unknown) => logger.warn('Listening to window resizes failed:', error),
    );
    return () => {
      live = false;
      void unlisten?.();
    };
  }, []);
  return enlarged;
}

function useTitleBarHeightVariable(): void {
  useEffect(() => {
    const root = document.documentElement.style;
    root.setProperty('--titlebar-height', `${TAB_BAR_HEIGHT}px`);
    return () => void root.removeProperty('--titlebar-height');
  }, []);
}

const ICONS = {
  minimize: <path d="M2 6h8" />,
  maximize: <rect x="2" y="2" width="8" height="8" rx="1" />,
  restore: (
    <>
      <rect x="2" y="4" width="6" height="6" rx="1" />
      <path d="M4 4V3a1 1 0 0 1 1-1h4a1 1 0 0 1 1 1v4a1 1 0 0 1-1 1H8" />
    </>
  ),
  close: <path d="M2.5 2.5l7 7M9.5 2.5l-7 7" />,
};

function Control({ name, icon, onPress, danger }: { name: string; icon: keyof typeof ICONS; onPress: () => void; danger?: boolean }) {
  return (
    <button type="button" className={`titlebar-control${danger ? ' is-close' : ''}`} aria-label={name} title={name} onClick={onPress}>
      <svg width="12" height="12" viewBox="0 0 12 12" fill="none" stroke="currentColor" strokeWidth={1.2} aria-hidden="true" focusable="false">
        {ICONS[icon]}
      </svg>
    </button>
  );
}

/** `tabs` fills the space between the drag strip and the controls; without it that space drags. */
export function DesktopTitleBar({ tabs = null }: { tabs?: ReactNode }) {
  const { t } = useLingui();
  const enlarged = useEnlarged();
  useTitleBarHeightVariable();
  useEffect(installDragRegions, []);
  return (
    <header className={`titlebar${tabs ? ' has-tabs' : ''}`} style={{ height: TAB_BAR_HEIGHT }} data-testid="title-bar">
      <div className="titlebar-strip" data-drag-region="" aria-hidden="true" />
      <div className="titlebar-spacer" />
      {tabs ?? <div className="titlebar-fill" data-drag-region="" />}
      <div className="titlebar-controls">
        <Control name={t`Minimize`} icon="minimize" onPress={() => void minimizeWindow()} />
        <Control name={enlarged ? t`Restore` : t`Maximize`} icon={enlarged ? 'restore' : 'maximize'} onPress={() => void toggleWindowEnlarged()} />
        <Control name={t`Close`} icon="close" onPress={() => void closeWindow()} danger />
      </div>
    </header>
  );
}
