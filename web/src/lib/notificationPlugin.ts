// The shell's notification plug-in. Its notifications never pass through the page's own
// Notification interface, so the shell alone answers for the permission: the web view's page
// permission says nothing about them.
import { invoke } from './bridge';

export type PluginPermission = 'granted' | 'denied' | 'default' | 'prompt' | 'prompt-with-rationale';

export async function isPermissionGranted(): Promise<boolean> {
  return (await invoke<unknown>('plugin:notification|is_permission_granted')) === true;
}

export async function requestPermission(): Promise<PluginPermission> {
  return invoke<PluginPermission>('plugin:notification|request_permission');
}

export async function sendNotification(options: { title: string; body: string }): Promise<void> {
  await invoke('plugin:notification|notify', { options });
}
