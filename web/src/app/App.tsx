// The root view: start-up effects in their fixed order, then the gate, the routes and the services.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useLocation } from 'react-router';
import { initialize, useAuthStore, useTokenRefresh } from '../features/auth';
import { loadActiveTheme } from '../features/theme';
import { createLogger } from '../lib/logger';
import { initializeCacheManagement } from './boot/cacheManager';
import { joinSignedInSide, startMessageSession } from './composition';
import { startupPurge } from './boot/purge';
import { InitializationError, LoadingScreen } from './boot/screens';
import { checkStatusGate, type GateType } from './boot/statusGate';
import { usePresenceDetection } from './boot/presenceDetection';
import { useViewport } from './boot/viewport';
import { Page } from './pages';
import { reportPageView } from './services/adTag';
import { AppUpdateOverlay } from './services/AppUpdateOverlay';
import { useDeepLinks } from './services/deepLinks';
import { ContextMenuHost } from './services/contextMenu';
import { ExternalLinkDialog } from './services/ExternalLinkDialog';
import { useSessionEndedNotice } from './services/sessionEnded';
import { ModalStack } from './services/modals';
import { initializeCriticalPreloading } from './services/preload';
import { ToastArea } from '../components/Toast';
import { describeError } from '../lib/result';
import { isDesktopShell } from '../lib/bridge';
import { DesktopTitleBar } from './frame/DesktopTitleBar';
import { TAB_BAR_HEIGHT } from './frame/tabBarHeight';
import SignedOutRoutes from './routes/SignedOutRoutes';

const logger = createLogger('App');

// The signed-in views render only once the signed-in side has joined (their stores' ports set).
function withSignedInSide<T>(module: Promise<T>): Promise<T> {
  return Promise.all([module, joinSignedInSide()]).then(([loaded]) => loaded);
}

const SignedInRoutes = lazy(() => withSignedInSide(import('./routes/SignedInRoutes')));
const SignedInLayers = lazy(() => withSignedInSide(import('./boot/SignedInLayers')));
const TabBar = lazy(() => import('./frame/TabBar').then((module) => ({ default: module.TabBar })));

export const LOADING_CAP_MS = 5_000;
// Inside the shell the title bar sits above every page; it carries the tabs while signed in.
const TITLE_BAR_HEIGHT = isDesktopShell ? TAB_BAR_HEIGHT : 0;

// Once per page load, however often StrictMode mounts the root view.
let purged = false;
let vpnRecoveryStarted = false;
let initialization: Promise<void> | null = null;

function initializeOnce(): Promise<void> {
  initialization ??= (async () => {
    startMessageSession(initializeCacheManagement().isNewSession);
    loadActiveTheme();
    await initialize();
  })();
  return initialization;
}

function GatePage({ gate }: { gate: GateType }) {
  return (
    <div className="gate" data-gate={gate}>
      {gate === 'onboarding_incomplete' ? <Page name="Onboarding" /> : <Page name="Verification" reason={gate} />}
    </div>
  );
}

export function App() {
  const { isAuthenticated, isLoading, userId } = useAuthStore((s) => ({
    isAuthenticated: s.isAuthenticated,
    isLoading: s.isLoading,
    userId: s.user?.id ?? null,
  }));
  const [initError, setInitError] = useState<string | null>(null);
  const [initialized, setInitialized] = useState(false);
  const [capPassed, setCapPassed] = useState(false);
  // The gate answer for one user; until it arrives that user's routes stay hidden.
  const [gate, setGate] = useState<{ userId: string; type: GateType | null } | null>(null);
  const location = useLocation();

  // 1. Token refresh and deep links.
  useTokenRefresh();
  useDeepLinks();
  useSessionEndedNotice();
  usePresenceDetection();

  // 2. Start-up purge.
  useEffect(() => {
    if (purged) return;
    purged = true;
    startupPurge();
  }, []);

  // The VPN's start-up recovery: neither awaited nor looked at.
  useEffect(() => {
    if (vpnRecoveryStarted) return;
    vpnRecoveryStarted = true;
    // It has work only inside the shell; a browser never loads the VPN store for it.
    if (isDesktopShell) {
      import('../features/vpn')
        .then(({ vpnActions }) => vpnActions.runStartupRecovery())
        .catch((error: unknown) => logger.warn('VPN start-up recovery failed:', error));
    }
  }, []);

  // 3. Viewport.
  useViewport();

  // 4. Critical preloading.
  useEffect(() => {
    try {
      initializeCriticalPreloading();
    } catch (error) {
      logger.warn('Preloading failed:', error);
    }
  }, []);

  // 5. Initialization, with a cap on the loading screen.
  useEffect(() => {
    let live = true;
    const cap = setTimeout(() => setCapPassed(true), LOADING_CAP_MS);
    initializeOnce().then(
      () => live && setInitialized(true),
      (error: unknown) => live && setInitError(describeError(error)),
    );
    return () => {
      live = false;
      clearTimeout(cap);
    };
  }, []);

  // The status gate, after initialization and whenever the signed-in user changes.
  useEffect(() => {
    if (!initialized || !isAuthenticated || !userId) {
      setGate(null);
      return;
    }
    let live = true;
    // A failed load of the signed-in side shows at the routes, which load it again.
    const joined = joinSignedInSide().catch(() => undefined);
    void Promise.all([checkStatusGate(), joined]).then(([type]) => live && setGate({ userId, type }));
    return () => {
      live = false;
    };
  }, [initialized, isAuthenticated, userId]);

  useEffect(() => reportPageView(location.pathname), [location.pathname]);

  let content;
  if (initError !== null) content = <InitializationError message={initError} />;
  // Only the start-up restore holds the routes back: a sign-in also sets isLoading, and hiding the
  // routes then would unmount the sign-in page in the middle of its steps.
  else if (isLoading && !initialized && !capPassed) content = <LoadingScreen done={false} />;
  // Past the cap with the session still loading: keep the location, show nothing yet.
  else if (isLoading && !initialized) content = null;
  else if (isAuthenticated && gate?.userId !== userId) content = null;
  else if (isAuthenticated && gate?.type) content = <GatePage gate={gate.type} />;
  else content = isAuthenticated ? <SignedInRoutes /> : <SignedOutRoutes />;

  const showTabs = isDesktopShell && isAuthenticated && gate?.userId === userId && !gate?.type;
  return (
    <div className="app-root" style={{ paddingTop: TITLE_BAR_HEIGHT }}>
      {isDesktopShell && (
        <DesktopTitleBar
          tabs={
            showTabs ? (
              <Suspense fallback={<div className="titlebar-fill" data-drag-region="" />}>
                <TabBar />
              </Suspense>
            ) : null
          }
        />
      )}
      <ToastArea top={TITLE_BAR_HEIGHT} />
      {isAuthenticated && userId && (
        <Suspense fallback={null}>
          <SignedInLayers userId={userId} top={TITLE_BAR_HEIGHT} />
        </Suspense>
      )}
      <AppUpdateOverlay />
      <Suspense fallback={null}>{content}</Suspense>
      {isAuthenticated && <ModalStack />}
      <ContextMenuHost />
      <ExternalLinkDialog />
    </div>
  );
}
