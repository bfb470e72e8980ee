// The shell's notification plug-in. The page's own notification permission answers while it is
// decided; only an undecided page asks the shell.
import { invoke } from './bridge';

export type PluginPermission = 'granted' | 'denied' | 'default' | 'prompt' | 'prompt-with-rationale';

function pagePermission(): NotificationPermission | null {
  return typeof Notification === 'undefined' ? null : Notification.permission;
}

export async function isPermissionGranted(): Promise<boolean> {
  const page = pagePermission();
  if (page !== null && page !== 'default') return page === 'granted';
  return (await invoke<unknown>('plugin:notification|is_permission_granted')) === true;
}

export async function requestPermission(): Promise<PluginPermission> {
  return invoke<PluginPermission>('plugin:notification|request_permission');
}

export async function sendNotification(options: { title: string; body: string }): Promise<void> {
  await invoke('plugin:notification|notify', { options });
}
