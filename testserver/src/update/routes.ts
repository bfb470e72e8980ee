// The update endpoint: one release manifest for the shell's check at start, chosen by a test.
import { ok } from '../http';
import type { Route } from '../routes';
import type { UpdateChoice } from './manifest';

// The shell's own version: "same" publishes it again.
const CURRENT_VERSION = '1.7.0';
const TARGET = 'linux-x86_64';

function release(version: string, choice: UpdateChoice): Record<string, unknown> {
  return {
    version,
    ...(choice.notes === null ? {} : { notes: choice.notes }),
    ...(choice.date === null ? {} : { pub_date: choice.date }),
    platforms: { [TARGET]: { url: choice.downloadUrl, signature: 'unused' } },
  };
}

export const updateRoutes: readonly Route[] = [
  {
    method: 'GET',
    path: '/update',
    handle({ world }) {
      const choice = world.update;
      switch (choice.manifest) {
        case 'newer':
          return ok(release('9.0.0', choice));
        case 'same':
          return ok(release(CURRENT_VERSION, choice));
        case 'malformed':
          return { status: 200, text: '{"version": 9, "platforms": ' };
        case 'none':
          return { status: 204 };
      }
    },
  },
];
