// The channel view's decisions, apart from React: which channel the address names, the rights
// the view acts on, whether a gate stands in front of a channel, and the preview state.
import { t } from '@lingui/core/macro';
import { isSafeId } from '../../lib/paths';
import { hasPermission, PERMISSIONS, type PermissionSet } from '../../lib/permissions/permissions';
import type { Channel, Server } from '../../lib/records/types';
import type { BulkPermissionEntry } from '../permissions';

/** The whole path segment, only when it is an id this client may put into a request. */
export function channelIdFromAddress(segment: string | undefined): string | null {
  return segment !== undefined && isSafeId(segment) ? segment : null;
}

export interface ChannelRights {
  canManage: boolean;
  canBypassSlowmode: boolean;
}

function channelSet(entry: BulkPermissionEntry, channelId: string): PermissionSet {
  const { server, channels } = entry.data.permissions;
  return Object.hasOwn(channels, channelId) ? channels[channelId]!.permissions : server;
}

/** Nothing is granted before the permission cache arrives, except to the owner. */
export function channelRights(
  entry: BulkPermissionEntry | undefined,
  server: Pick<Server, 'ownerId'> | null,
  userId: string | null,
  channelId: string,
): ChannelRights {
  if (userId !== null && server?.ownerId === userId) return { canManage: true, canBypassSlowmode: true };
  if (!entry) return { canManage: false, canBypassSlowmode: false };
  const set = channelSet(entry, channelId);
  return {
    canManage: hasPermission(set, PERMISSIONS.MANAGE_CHANNELS),
    canBypassSlowmode: hasPermission(set, PERMISSIONS.BYPASS_SLOWMODE),
  };
}

export function isServerAdmin(server: Pick<Server, 'ownerId' | 'additional_admins'> | null, userId: string | null): boolean {
  if (!server || userId === null) return false;
  return server.ownerId === userId || (server.additional_admins ?? []).includes(userId);
}

export type GateKind = 'nsfw' | 'terms' | null;

/** The age or terms gate in front of a channel, unless the user runs the server or accepted it. */
export function gateOf(
  channel: Pick<Channel, 'id' | 'isNsfw' | 'termsRequired'>,
  server: Pick<Server, 'ownerId' | 'additional_admins'> | null,
  userId: string | null,
  accepted: Readonly<Record<string, true>>,
): GateKind {
  if (!channel.isNsfw && !channel.termsRequired) return null;
  if (isServerAdmin(server, userId) || Object.hasOwn(accepted, channel.id)) return null;
  return channel.isNsfw ? 'nsfw' : 'terms';
}

export interface PreviewState {
  isMember: boolean;
  isPublic: boolean;
  isPreview: boolean;
  isForcedPreview: boolean;
}

export function previewState(
  signedIn: boolean,
  listed: Pick<Server, 'type'> | null,
  current: Pick<Server, 'type'> | null,
  search: string,
): PreviewState {
  const isMember = signedIn && listed !== null;
  const isPublic = ((listed ?? current)?.type ?? 'private') === 'public';
  const asked = new URLSearchParams(search).get('ispreview') === 'true';
  return { isMember, isPublic, isPreview: asked || (!isMember && isPublic), isForcedPreview: asked && isMember };
}

/** The screening rules as numbered lines: blank lines dropped, a leading "1." removed. */
export function screeningLines(rules: string | undefined): string[] {
  return (rules ?? '')
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*\d+\.\s*/, '').trim())
    .filter((line) => line !== '');
}

export interface SendFailure {
  error?: string;
  type?: string;
  retryAfter?: number;
}

export type SendNotice =
  | { kind: 'slowmode'; retryAfter: number }
  | { kind: 'dialog'; title: string; message: string }
  | { kind: 'none' };

function verificationText(code: string | undefined): string {
  switch (code) {
    case 'email_not_verified':
      return t`You must verify your email to send messages in this server.`;
    case 'account_too_new':
      return t`Your account is too new to send messages in this server.`;
    case 'member_too_new':
      return t`You must be a member of this server for at least 10 minutes to send messages.`;
    default:
      return t`You don't meet the verification requirements for this server.`;
  }
}

/** What the user is told of a refused send; other failures show on the message itself. */
export function sendNotice(failure: SendFailure): SendNotice {
  const error = failure.error?.trim() ? failure.error : undefined;
  switch (failure.type) {
    case 'slowmode_active':
      return { kind: 'slowmode', retryAfter: failure.retryAfter ?? 5 };
    case 'automod_blocked':
      return { kind: 'dialog', title: t`Message blocked`, message: error ?? t`Your message was blocked by AutoMod.` };
    case 'verification_required':
      return { kind: 'dialog', title: t`Can't send yet`, message: verificationText(failure.error) };
    case 'content_filtered':
      return { kind: 'dialog', title: t`Content not allowed`, message: error ?? t`Media attachments aren't allowed in this channel.` };
    case 'dm_privacy_blocked':
      return {
        kind: 'dialog',
        title: t`Can't message this user`,
        message: error ?? t`This user's privacy settings don't allow direct messages from you.`,
      };
    default:
      return { kind: 'none' };
  }
}
