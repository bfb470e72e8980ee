// The deletion dialog's rules: the confirmation word, the reason's limit, the owned servers.
import { isRecord, nonEmptyText } from '../../../lib/guards';

export const CONFIRM_WORD = 'DELETE';
export const MAX_REASON = 2000;

export function confirmed(typed: string): boolean {
  return typed.trim().toUpperCase() === CONFIRM_WORD;
}

export interface OwnedServer {
  id: string;
  name: string;
  icon: string | null;
}

export function ownedServers(raw: unknown[] | undefined): OwnedServer[] {
  return (raw ?? []).flatMap((entry) => {
    if (!isRecord(entry)) return [];
    const id = nonEmptyText(entry.id);
    if (!id) return [];
    return [{ id, name: nonEmptyText(entry.name) ?? id, icon: nonEmptyText(entry.icon) ?? null }];
  });
}
