// Which files the composer takes: the extension table, the size limit and the texts of a refusal.
import { t } from '@lingui/core/macro';

export const MAX_FILE_BYTES = 10 * 1024 * 1024;

export const ALLOWED_EXTENSIONS: ReadonlySet<string> = new Set([
  'png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'ico', 'tiff', 'tif', 'heic', 'heif', 'avif',
  'mp4', 'webm', 'mov', 'avi', 'mkv', 'wmv', 'flv', 'm4v', 'mpeg', 'mpg', '3gp',
  'mp3', 'wav', 'ogg', 'm4a', 'flac', 'aac', 'wma', 'opus', 'aiff', 'mid', 'midi',
  'pdf', 'doc', 'docx', 'odt', 'rtf', 'txt', 'xls', 'xlsx', 'ods', 'csv', 'ppt', 'pptx', 'odp',
  'epub', 'mobi', 'zip', 'rar', '7z', 'tar', 'gz', 'bz2', 'xz', 'tgz',
  'json', 'xml', 'html', 'htm', 'css', 'js', 'ts', 'jsx', 'tsx', 'py', 'rb', 'php', 'java', 'c',
  'cpp', 'h', 'cs', 'go', 'rs', 'swift', 'md', 'markdown', 'rst', 'yaml', 'yml', 'toml', 'ini',
  'cfg', 'sh', 'bash', 'ps1', 'bat', 'cmd', 'sql', 'graphql', 'log', 'env',
]);

export function extensionOf(name: string): string {
  const parts = name.split('.');
  return parts.length > 1 ? (parts.at(-1) ?? '').toLowerCase() : '';
}

export interface Refusal {
  title: string;
  message: string;
}

export interface FileChoice<F> {
  accepted: F[];
  refusals: Refusal[];
}

type Candidate = Pick<File, 'name' | 'size'>;

const sameFile = (a: File, b: File) =>
  a.name === b.name && a.size === b.size && a.lastModified === b.lastModified;

/** Files already selected are skipped when `skipSelected` holds (files from the page's drop zone). */
export function chooseFiles<F extends Candidate>(
  files: readonly F[],
  { canAttach, selected = [], skipSelected = false }: { canAttach: boolean; selected?: readonly File[]; skipSelected?: boolean },
): FileChoice<F> {
  if (!canAttach) {
    return {
      accepted: [],
      refusals: [{ title: t`Permission Denied`, message: t`You don't have permission to attach files in this channel.` }],
    };
  }
  const refusals: Refusal[] = [];
  const unsupported = files.filter((file) => !ALLOWED_EXTENSIONS.has(extensionOf(file.name)));
  if (unsupported.length > 0) {
    const rejectedNames = unsupported.map((file) => file.name).join(', ');
    refusals.push({
      title: t`Unsupported File Type`,
      message:
        unsupported.length === 1
          ? t`The following file is not supported: ${rejectedNames}`
          : t`The following files are not supported: ${rejectedNames}`,
    });
  }
  const supported = files.filter((file) => !unsupported.includes(file));
  const oversized = supported.filter((file) => file.size > MAX_FILE_BYTES);
  if (oversized.length > 0) {
    const oversizedCount = oversized.length;
    refusals.push({
      title: t`File Too Large`,
      message: oversizedCount === 1 ? t`${oversizedCount} file exceeds the 10MB limit.` : t`${oversizedCount} files exceed the 10MB limit.`,
    });
  }
  const accepted = supported
    .filter((file) => !oversized.includes(file))
    .filter((file) => !skipSelected || !(file instanceof File) || !selected.some((chosen) => sameFile(chosen, file)));
  return { accepted, refusals };
}
