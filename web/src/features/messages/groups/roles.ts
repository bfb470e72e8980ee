// What a group shows of the sender's roles: the name colour, the badges and the tag chip colour.
// Role colours reach CSS only as a validated "#rrggbb".
import type { Server } from '../../../lib/records/types';
import type { ParsedServerRoles, ServerRole } from './context';

const HEX = /^#[0-9a-fA-F]{6}$/;
export const DEFAULT_TAG_COLOR = '#99AAB5';
const EVERYONE = '@everyone';

export const safeHex = (value: unknown): string | null =>
  typeof value === 'string' && HEX.test(value) ? value : null;

/** The sender's custom roles, highest position first ("@everyone" never counts). */
export function rolesOf(senderId: string, roles: ParsedServerRoles): ServerRole[] {
  const ids = new Set(roles.memberRoles[senderId] ?? []);
  return roles.customRoles
    .filter((role) => ids.has(role.id) && role.name !== EVERYONE && role.id !== EVERYONE)
    .sort((a, b) => (b.position ?? 0) - (a.position ?? 0));
}

/** The highest role's colour, or null (the primary text colour) when it has none. */
export function nameColor(roles: readonly ServerRole[]): string | null {
  return safeHex(roles[0]?.color);
}

/** Up to two hoisted, coloured roles. */
export function roleBadges(roles: readonly ServerRole[]): ServerRole[] {
  return roles.filter((role) => role.hoist !== false && safeHex(role.color) !== null).slice(0, 2);
}

export function isOwner(server: Server | null, senderId: string): boolean {
  return server?.ownerId === senderId;
}

export function isAdmin(server: Server | null, senderId: string): boolean {
  return !isOwner(server, senderId) && (server?.additional_admins ?? []).includes(senderId);
}
