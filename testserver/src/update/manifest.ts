// What a test chose for the update endpoint to publish; world.ts keeps it.
export const UPDATE_MANIFESTS = ['newer', 'same', 'malformed', 'none'] as const;
export type UpdateManifest = (typeof UPDATE_MANIFESTS)[number];

export interface UpdateChoice {
  manifest: UpdateManifest;
  /** The download address of a newer release. */
  downloadUrl: string;
  /** Release notes of a newer release; null leaves them out. */
  notes: string | null;
  /** Publication time of a newer release; null leaves it out. */
  date: string | null;
}

export const DEFAULT_UPDATE: UpdateChoice = {
  manifest: 'same',
  downloadUrl: 'https://downloads.example.test/vornel-9.0.0.tar.gz',
  notes: 'Faster start.',
  date: '2026-12-01T10:00:00Z',
};
