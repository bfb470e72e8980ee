// The smaller copy of a large cropped picture that is uploaded instead of it.
import { asJpegName, resizedSize } from './rules';

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('The picture could not be read'));
    image.src = src;
  });
}

/** The file to upload: redrawn as a JPEG at quality 0.9 when it is too large, else as it is. */
export async function uploadable(target: 'avatar' | 'banner', file: File, preview: string): Promise<{ file: File; resized: boolean }> {
  const image = await loadImage(preview);
  const size = resizedSize(target, file.size, image.naturalWidth, image.naturalHeight);
  if (!size) return { file, resized: false };
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return { file, resized: false };
  context.drawImage(image, 0, 0, size.width, size.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.9));
  if (!blob) return { file, resized: false };
  return { file: new File([blob], asJpegName(file.name), { type: 'image/jpeg' }), resized: true };
}

/** Whether a file of this size is redrawn before upload (the toast says so before it starts). */
export function needsResize(target: 'avatar' | 'banner', bytes: number): boolean {
  return resizedSize(target, bytes, 1, 1) !== null;
}
