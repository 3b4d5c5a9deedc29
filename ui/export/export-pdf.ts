import { invoke } from '../host/invoke';
import {
  APP_TITLE,
  buildExportArticle,
  EXPORT_ID,
  exportStem,
  printIsolationCss,
  type ExportDrawings,
} from './export-document';

/** Id of the style that hides everything but the article in print. */
export const PRINT_ISOLATION_ID = 'dreva-print-isolation';

function settled(image: HTMLImageElement): Promise<void> {
  if (image.complete) return Promise.resolve();
  return new Promise((resolve) => {
    image.addEventListener('load', () => resolve(), { once: true });
    image.addEventListener('error', () => resolve(), { once: true });
  });
}

/**
 * Hands the preview, alone and in the light palette, to the print dialog; resolves once the host
 * took the request. The page is restored at the window's after-print event.
 */
export async function exportPdf(
  path: string | null,
  previewMaxWidth: number,
  drawings?: ExportDrawings,
): Promise<void> {
  // Only where this export puts them: a document may give its own elements the same ids.
  for (const leftover of Array.from(
    document.querySelectorAll(`body > #${EXPORT_ID}, head > #${PRINT_ISOLATION_ID}`),
  ))
    leftover.remove();
  const article = buildExportArticle();
  await drawings?.drawForExport(article);
  document.title = exportStem(path);
  document.body.append(article);
  const style = document.createElement('style');
  style.id = PRINT_ISOLATION_ID;
  style.textContent = printIsolationCss(previewMaxWidth);
  document.head.append(style);

  // Images far below the preview's visible area were never loaded; the print needs them all.
  const images = Array.from(article.querySelectorAll('img'));
  for (const image of images) image.removeAttribute('loading');
  await Promise.all(images.map(settled));
  await document.fonts?.ready;

  const cleanUp = () => {
    window.removeEventListener('afterprint', cleanUp);
    document.title = APP_TITLE;
    article.remove();
    style.remove();
  };
  window.addEventListener('afterprint', cleanUp);
  try {
    await invoke('print_window', {});
  } catch (error) {
    cleanUp();
    throw new Error(String(error), { cause: error });
  }
}
