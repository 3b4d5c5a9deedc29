import type { EditorView } from '@codemirror/view';
import { basename, extname } from '../core/paths';
import type { WindowPosition } from '../host/commands';
import { invoke } from '../host/invoke';
import { dropFiles } from './paste-and-drop';
import type { FileUploader } from './upload-result';

// The media types of the image files a drop on the window can carry, by extension.
const imageTypes: Record<string, string> = {
  '.apng': 'image/apng',
  '.avif': 'image/avif',
  '.bmp': 'image/bmp',
  '.gif': 'image/gif',
  '.ico': 'image/x-icon',
  '.jpeg': 'image/jpeg',
  '.jpg': 'image/jpeg',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.tif': 'image/tiff',
  '.tiff': 'image/tiff',
  '.webp': 'image/webp',
};

/** The media type of an image path, or undefined for anything else. */
export function imageTypeOf(path: string): string | undefined {
  const ext = extname(path).toLowerCase();
  return Object.hasOwn(imageTypes, ext) ? imageTypes[ext] : undefined;
}

/**
 * Uploads the image files among the paths of a drop on the window at the drop point, as a drop of
 * the same files on the page would. The host takes drops from outside the window itself, so the
 * editor's own drop handler never sees them. Answers whether any path was an image.
 */
export async function dropImagePaths(
  view: EditorView,
  paths: string[],
  position: WindowPosition,
  uploader?: FileUploader,
): Promise<boolean> {
  const images = paths.filter((path) => imageTypeOf(path) !== undefined);
  if (images.length === 0 || view.state.readOnly) return images.length > 0;
  const files = await Promise.all(
    images.map(async (path) => {
      const bytes = await invoke('fs_read_file', { path });
      return new File([bytes as BlobPart], basename(path), { type: imageTypeOf(path) });
    }),
  );
  // The read took a while: the editor may have become read-only since.
  if (!view.state.readOnly) dropFiles(view, files, position, uploader);
  return true;
}
