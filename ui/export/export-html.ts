import { dirname, joinPath } from '../core/paths';
import { invoke } from '../host/invoke';
import {
  buildExportArticle,
  buildExportDocument,
  exportStem,
  exportTitle,
  type ExportDrawings,
} from './export-document';
import { StandaloneCss } from './standalone-css';

/** The save dialog's one filter. */
export const HTML_FILTER = { name: 'HTML', extensions: ['html'] };

/** The file the save dialog proposes: beside the document, or "export.html" for a never-saved one. */
export function htmlExportPath(path: string | null): string {
  const name = `${exportStem(path)}.html`;
  return path ? joinPath(dirname(path), name) : name;
}

/**
 * Writes the preview as it stands as a standalone HTML file; true when written, false when the
 * save dialog was cancelled.
 */
export async function exportHtml(
  path: string | null,
  previewMaxWidth: number,
  drawings?: ExportDrawings,
): Promise<boolean> {
  const title = exportTitle(path);
  const article = buildExportArticle();
  await drawings?.drawForExport(article);
  const css = await new StandaloneCss(location.href).pageCss(document);
  const html = buildExportDocument(title, article, previewMaxWidth, css);
  const target = await invoke('dialog_save', {
    options: { defaultPath: htmlExportPath(path), filters: [HTML_FILTER] },
  });
  if (target === null) return false;
  try {
    await invoke('fs_write_text_file', { path: target, data: new TextEncoder().encode(html) });
  } catch (error) {
    throw new Error(String(error), { cause: error });
  }
  return true;
}
