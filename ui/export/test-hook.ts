// Hands the export functions to the end-to-end checks of the test executable; a release page has
// no test slot, so this does nothing there.
import { exposeToTestPage } from '../app/test-page';
import { exportHtml } from './export-html';
import { exportPdf } from './export-pdf';
import { interceptPreviewLinks } from './preview-links';
import { copyToWechat } from './wechat-copy';

exposeToTestPage({ exportHtml, exportPdf, copyToWechat, interceptPreviewLinks });
