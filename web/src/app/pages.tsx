// Every page of the route tables, by the name its loading line shows. A page appears once its
// module is listed in PAGE_LOADERS; until then its path keeps the location and shows an empty
// state naming the page, so a reload on a link to it is not redirected away.
import { Trans } from '@lingui/react/macro';
import { Spinner } from '../components/Spinner';
import { PageNotBuilt } from './frame/PageNotBuilt';
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';

export type PageName =
  | 'Login'
  | 'Register'
  | 'Forgot Password'
  | 'Reset Password'
  | 'Email Verification'
  | 'Onboarding'
  | 'Verification'
  | 'Dashboard'
  | 'Invite'
  | 'Event'
  | 'Settings'
  | 'Profile'
  | 'Direct Message'
  | 'Server Discovery'
  | 'Bot Discovery'
  | 'App Discovery'
  | 'Saved Messages'
  | 'VPN'
  | 'OAuth Authorization'
  | 'OAuth Callback'
  | 'Server'
  | 'Server Settings'
  | 'Server Members'
  | 'Server Bots'
  | 'Server Bans'
  | 'Server Invites'
  | 'Server Notifications'
  | 'Server Rules'
  | 'Server Visibility'
  | 'Server Edit';

type PageProps = Record<string, unknown>;
type PageModule = { default: ComponentType<PageProps> };

export const PAGE_LOADERS: Partial<Record<PageName, () => Promise<PageModule>>> = {
  Login: () => import('../features/auth/pages/Login') as Promise<PageModule>,
  Register: () => import('../features/auth/pages/Register') as Promise<PageModule>,
  'Forgot Password': () => import('../features/auth/pages/ForgotPassword') as Promise<PageModule>,
  'Reset Password': () => import('../features/auth/pages/ResetPassword') as Promise<PageModule>,
  'Email Verification': () => import('../features/auth/pages/VerifyEmail') as Promise<PageModule>,
  Verification: () => import('../features/auth/pages/PendingVerificationPage') as Promise<PageModule>,
  Onboarding: () => import('../features/onboarding/OnboardingPage') as Promise<PageModule>,
  'OAuth Authorization': () => import('../features/auth/pages/OAuth2Authorize') as Promise<PageModule>,
  'OAuth Callback': () => import('../features/auth/pages/OAuth2Callback') as Promise<PageModule>,
  Settings: () => import('../features/settings/SettingsPage') as Promise<PageModule>,
  VPN: () => import('../features/vpnView/VpnPage') as Promise<PageModule>,
  Server: () => import('../features/channelView/ServerPage') as Promise<PageModule>,
  'Direct Message': () => import('../features/dm/DirectMessage') as Promise<PageModule>,
};

const lazyPages = new Map<PageName, LazyExoticComponent<ComponentType<PageProps>> | ComponentType<PageProps>>();
// Pages whose module has arrived: the first render of such a page draws it at once, without the
// loading line for a frame.
const loadedPages = new Map<PageName, ComponentType<PageProps>>();

function loadPage(name: PageName, load: () => Promise<PageModule>): Promise<PageModule> {
  return load().then((module) => {
    loadedPages.set(name, module.default);
    return module;
  });
}

function PageLoading({ name }: { name: PageName }) {
  return (
    <div className="page-loading" role="status">
      <Spinner size="lg" />
      <Trans>Loading {name}...</Trans>
    </div>
  );
}

// One component per page for the page's life, so a page never remounts when its module arrives.
function pageComponent(name: PageName): LazyExoticComponent<ComponentType<PageProps>> | ComponentType<PageProps> | null {
  const load = PAGE_LOADERS[name];
  if (!load) return null;
  let Component = lazyPages.get(name);
  if (!Component) {
    Component = loadedPages.get(name) ?? lazy(() => loadPage(name, load));
    lazyPages.set(name, Component);
  }
  return Component;
}

/** Starts loading a page's module ahead of its first visit; settles when it is in (or failed). */
export function preloadPage(name: PageName): Promise<void> {
  const load = PAGE_LOADERS[name];
  if (!load) return Promise.resolve();
  return loadPage(name, load).then(
    () => undefined,
    () => undefined,
  );
}

/** The page, loaded on first use; an empty state naming it while its module has not been added. */
export function Page({ name, ...props }: { name: PageName } & PageProps) {
  const Component = pageComponent(name);
  if (!Component) return <PageNotBuilt name={name} />;
  // The direct-message page shows nothing while it loads.
  const fallback = name === 'Direct Message' ? null : <PageLoading name={name} />;
  return (
    <Suspense fallback={fallback}>
      <Component {...props} />
    </Suspense>
  );
}
