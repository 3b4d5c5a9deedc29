import { failureText } from '../core/failure-text';
import { invoke } from '../host/invoke';
import type { SettingsReader } from '../core/settings-reader';
import { UNSAVED_DOCUMENT_MESSAGE, UploadService } from './upload-service';
import type { FileUploader } from './upload-result';

/** Title of the dialog that reports a failed upload. */
export const UPLOAD_FAILED_TITLE = '上传失败';

/**
 * The program's uploader: each file gets a new upload service over the settings as they are now
 * and the document's path at that moment. A failure is shown in an error dialog (as plain text:
 * a tool's output is never markup) and the upload fails once the dialog is closed.
 */
export function desktopUploader(config: SettingsReader, documentPath: () => string | null): FileUploader {
  return async (file) => {
    try {
      const path = documentPath();
      if (!path) throw new Error(UNSAVED_DOCUMENT_MESSAGE);
      const bytes = new Uint8Array(await file.arrayBuffer());
      return await new UploadService(path, config).upload({ name: file.name, mime: file.type, bytes });
    } catch (error) {
      const message = failureText(error);
      await invoke('dialog_message', {
        message: `${UPLOAD_FAILED_TITLE}: ${message}`,
        title: UPLOAD_FAILED_TITLE,
        kind: 'error',
      }).catch(() => undefined);
      throw new Error(message, { cause: error });
    }
  };
}
