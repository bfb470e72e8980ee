// A test page for the notification service alone, in a browser or behind the fake bridge; never
// part of the web client.
import {
  getPermissionStatus,
  isDesktopShell,
  openNotificationSettings,
  requestPermission,
  sendNotification,
} from '../../lib/notificationService';
import type { NotifyProbe } from './types';

let clicks = 0;

const probe: NotifyProbe = {
  inShell: isDesktopShell,
  status: getPermissionStatus,
  request: requestPermission,
  send: ({ clickable, ...request }) => sendNotification(clickable ? { ...request, onClick: () => void clicks++ } : request),
  openSettings: openNotificationSettings,
  clicks: () => clicks,
};
window.notifyProbe = probe;
