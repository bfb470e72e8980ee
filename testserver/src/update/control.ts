// Chooses what the update endpoint publishes: POST /__control/update {manifest, downloadUrl?, notes?, date?}.
import { CONTROL_PREFIX } from '../control';
import { failure, ok } from '../http';
import type { Route } from '../routes';
import { DEFAULT_UPDATE, UPDATE_MANIFESTS, type UpdateChoice, type UpdateManifest } from './manifest';

function readChoice(body: unknown): UpdateChoice | string {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return 'Expected a JSON object';
  const fields = body as Record<string, unknown>;
  const manifest = fields.manifest;
  if (!UPDATE_MANIFESTS.includes(manifest as UpdateManifest)) return `manifest must be one of ${UPDATE_MANIFESTS.join(', ')}`;
  const choice: UpdateChoice = { ...DEFAULT_UPDATE, manifest: manifest as UpdateManifest };
  for (const key of ['downloadUrl', 'notes', 'date'] as const) {
    if (!(key in fields)) continue;
    const value = fields[key];
    if (key === 'downloadUrl' ? typeof value !== 'string' : value !== null && typeof value !== 'string') {
      return `${key} must be text${key === 'downloadUrl' ? '' : ' or null'}`;
    }
    (choice as unknown as Record<string, unknown>)[key] = value;
  }
  return choice;
}

export const updateControlRoutes: readonly Route[] = [
  {
    method: 'POST',
    path: `${CONTROL_PREFIX}update`,
    handle({ body, world }) {
      const choice = readChoice(body);
      if (typeof choice === 'string') return failure(400, choice, 'invalid_request');
      world.update = choice;
      return ok({ update: choice });
    },
  },
];
