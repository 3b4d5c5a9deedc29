import { extname, joinPath } from '../core/paths';
import { invoke } from '../host/invoke';
import { Uploader } from './uploader';
import type { UploadResult } from './upload-result';

// Copy paths chosen by uploads still writing. Several images pasted together upload at once and
// may share a name and a millisecond; a path stays claimed until its copy is written, so no two
// uploads of the page pick the same one between the existence check and the write.
const claimedCopies = new Set<string>();

/** Copies the image into a folder beside the document and answers its relative address. */
export class LocalUploader extends Uploader {
  /** The parts of `upload.directory`; a leading "/" or drive letter does not make it absolute. */
  directoryParts(): string[] {
    return this.setting('upload.directory')
      .replace(/\\/g, '/')
      .split('/')
      .filter((part) => part !== '');
  }

  async upload(stagedPath: string, displayName: string): Promise<UploadResult> {
    const parts = this.directoryParts();
    const folder = parts.length > 0 ? joinPath(this.documentDir, ...parts) : this.documentDir;
    const bytes = await invoke('fs_read_file', { path: stagedPath });
    await invoke('fs_mkdir', { path: folder, options: { recursive: true } });
    const { name, path } = await this.claimCopy(folder, this.uniqueFileName(displayName));
    try {
      await invoke('fs_write_file', { path, data: bytes });
    } finally {
      claimedCopies.delete(path);
    }
    return { url: [...parts, name].join('/'), msg: displayName };
  }

  // The first of name, name-2, name-3 ... that neither exists nor is being written by another upload.
  private async claimCopy(folder: string, name: string): Promise<{ name: string; path: string }> {
    const ext = extname(name);
    const stem = name.slice(0, name.length - ext.length);
    for (let n = 1; ; n++) {
      const candidate = n === 1 ? name : `${stem}-${n}${ext}`;
      const path = joinPath(folder, candidate);
      if (claimedCopies.has(path)) continue;
      claimedCopies.add(path);
      let taken: boolean;
      try {
        taken = await invoke('fs_exists', { path });
      } catch (error) {
        claimedCopies.delete(path);
        throw error;
      }
      if (!taken) return { name: candidate, path };
      claimedCopies.delete(path);
    }
  }
}
