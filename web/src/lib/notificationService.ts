// Desktop notifications and their permission, inside the shell through its notification plug-in
// and in a browser through the Notification interface. Nothing here throws to its caller.
import { invoke, isDesktopShell } from './bridge';
import { createLogger } from './logger';

export { isDesktopShell };

const logger = createLogger('NotificationService');

/** localStorage: "true" while the user's last answer inside the shell was a refusal. The shell
 * cannot tell a refusal from a question not yet asked, so the page remembers refusals. */
export const NOTIFICATION_DENIED_KEY = 'vornel-notif-denied';

export type PermissionStatus = 'granted' | 'denied' | 'default' | 'unknown';

export interface NotificationRequest {
  title?: string;
  body?: string;
  icon?: string;
  tag?: string;
  onClick?: () => void;
}

type Plugin = typeof import('./notificationPlugin');

let plugin: Plugin | null = null;

// Loaded on first use inside the shell only; a failed load is tried again by the next call.
async function loadPlugin(): Promise<Plugin | null> {
  if (plugin) return plugin;
  try {
    plugin = await import('./notificationPlugin');
    return plugin;
  } catch (error) {
    logger.warn("Loading the shell's notification plug-in failed:", error);
    return null;
  }
}

function storage(action: (store: Storage) => void): void {
  try {
    action(localStorage);
  } catch {
    // Storage refused (private mode, quota): the flag is only a hint.
  }
}

function refusedBefore(): boolean {
  try {
    return localStorage.getItem(NOTIFICATION_DENIED_KEY) === 'true';
  } catch {
    return false;
  }
}

const forgetRefusal = () => storage((store) => store.removeItem(NOTIFICATION_DENIED_KEY));
const rememberRefusal = () => storage((store) => store.setItem(NOTIFICATION_DENIED_KEY, 'true'));

function browserNotifications(): typeof Notification | null {
  return typeof Notification === 'undefined' ? null : Notification;
}

async function shellGranted(binding: Plugin): Promise<boolean> {
  try {
    const granted = await binding.isPermissionGranted();
    if (granted) forgetRefusal();
    return granted;
  } catch (error) {
    logger.warn('Reading the notification permission failed:', error);
    return false;
  }
}

export async function isPermissionGranted(): Promise<boolean> {
  if (isDesktopShell) {
    const binding = await loadPlugin();
    return binding ? shellGranted(binding) : false;
  }
  return browserNotifications()?.permission === 'granted';
}

export async function getPermissionStatus(): Promise<PermissionStatus> {
  if (isDesktopShell) {
    const binding = await loadPlugin();
    if (!binding) return 'unknown';
    if (await shellGranted(binding)) return 'granted';
    return refusedBefore() ? 'denied' : 'default';
  }
  return browserNotifications()?.permission ?? 'unknown';
}

export async function requestPermission(): Promise<PermissionStatus> {
  if (isDesktopShell) {
    const binding = await loadPlugin();
    if (!binding) return 'denied';
    let granted = await shellGranted(binding);
    if (!granted) {
      try {
        granted = (await binding.requestPermission()) === 'granted';
      } catch (error) {
        logger.warn('Asking for the notification permission failed:', error);
      }
    }
    if (granted) {
      forgetRefusal();
      return 'granted';
    }
    rememberRefusal();
    return 'denied';
  }
  const api = browserNotifications();
  if (!api) return 'denied';
  if (api.permission === 'granted' || api.permission === 'denied') return api.permission;
  try {
    return await api.requestPermission();
  } catch (error) {
    logger.warn('Asking for the notification permission failed:', error);
    return 'denied';
  }
}

function showInBrowser(api: typeof Notification, request: NotificationRequest): void {
  const notification = new api(request.title || 'Vornel', {
    body: request.body ?? '',
    icon: request.icon || '/favicon.ico',
    ...(request.tag ? { tag: request.tag } : {}),
  });
  const onClick = request.onClick;
  if (!onClick) return;
  notification.onclick = () => {
    window.focus();
    onClick();
    notification.close();
  };
}

/** A shell notification carries the title and body only: no icon, tag or click action. */
export async function sendNotification(request: NotificationRequest): Promise<void> {
  if (!(await isPermissionGranted())) return;
  try {
    if (isDesktopShell) {
      const binding = await loadPlugin();
      await binding?.sendNotification({ title: request.title ?? '', body: request.body ?? '' });
      return;
    }
    const api = browserNotifications();
    if (api) showInBrowser(api, request);
  } catch (error) {
    logger.error('Failed to send notification:', error);
  }
}

export async function openNotificationSettings(): Promise<boolean> {
  logger.debug('openNotificationSettings called', { inShell: isDesktopShell });
  if (!isDesktopShell) return false;
  try {
    return (await invoke<unknown>('open_notification_settings')) === true;
  } catch (error) {
    logger.warn('invoke failed:', error);
    return false;
  }
}
