// The pictures of a profile: avatar, banner and profile effect. Each upload is kept as its bytes
// and answered with the address that serves it.
import { refusal } from '../auth/routes';
import { MultipartBody, notFound, ok, type Reply } from '../http';
import { isId, newId } from '../ids';
import { authed, type AuthedContext, type Route } from '../routes';
import type { World } from '../world';
import { formFile } from './multipart';

export type ProfileFileKind = 'avatar' | 'banner' | 'profile-effect';

const MIB = 1024 * 1024;
const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);

const RULES: Record<ProfileFileKind, { types: ReadonlySet<string>; maxBytes: number; what: string }> = {
  avatar: { types: IMAGE_TYPES, maxBytes: 2 * MIB, what: 'Avatar' },
  banner: { types: IMAGE_TYPES, maxBytes: 5 * MIB, what: 'Banner' },
  'profile-effect': { types: new Set(['image/gif']), maxBytes: 5 * MIB, what: 'Profile effect' },
};

/** The address under which this server serves a stored profile file. */
export const PROFILE_FILE_PATH = '/files/profile/';

interface StoredFile {
  type: string;
  data: Buffer;
}

function upload(kind: ProfileFileKind, raw: unknown, { userId, url, world }: AuthedContext): Reply {
  if (!(raw instanceof MultipartBody)) {
    return refusal(400, 'NO_FILE', 'A multipart form with the field "file" is required');
  }
  const file = formFile(raw, 'file');
  if (!file || file.data.length === 0) return refusal(400, 'NO_FILE', 'No file was uploaded');
  const rule = RULES[kind];
  if (!rule.types.has(file.type)) {
    const allowed = kind === 'profile-effect' ? 'a GIF image' : 'a PNG, JPEG, GIF or WebP image';
    return refusal(400, 'INVALID_FILE_TYPE', `The file must be ${allowed}`);
  }
  if (file.data.length > rule.maxBytes) {
    return refusal(413, 'FILE_TOO_LARGE', `${rule.what} must be at most ${rule.maxBytes / MIB} MB`);
  }
  const id = newId();
  world.store.db
    .prepare(
      `INSERT INTO profile_files (id, owner_id, kind, type, data, created_at)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(id, userId, kind, file.type, file.data, new Date(world.auth.now()).toISOString());
  return ok({ success: true, url: `${url.origin}${PROFILE_FILE_PATH}${id}` });
}

function serve(world: World, id: string): Reply {
  if (!isId(id)) return notFound('File');
  const stored = world.store.db
    .prepare<[string], StoredFile>('SELECT type, data FROM profile_files WHERE id = ?')
    .get(id);
  if (!stored) return notFound('File');
  return {
    status: 200,
    content: { type: stored.type, data: stored.data },
    headers: { 'Cache-Control': 'private, max-age=31536000, immutable', 'X-Content-Type-Options': 'nosniff' },
  };
}

const uploadRoute = (kind: ProfileFileKind): Route => ({
  method: 'POST',
  path: `/files/upload/${kind}`,
  // The form's bytes, which the JSON body of a signed-in route leaves out.
  handle: (context) => authed((signedIn) => upload(kind, context.body, signedIn))(context),
});

export const profileFileRoutes: readonly Route[] = [
  uploadRoute('avatar'),
  uploadRoute('banner'),
  uploadRoute('profile-effect'),
  {
    method: 'GET',
    path: `${PROFILE_FILE_PATH}:fileId`,
    handle: ({ params, world }) => serve(world, params.fileId as string),
  },
];
