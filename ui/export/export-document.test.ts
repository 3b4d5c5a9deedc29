// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import {
  buildExportArticle,
  buildExportDocument,
  exportStem,
  exportTitle,
  NO_PREVIEW_MESSAGE,
  NO_ROOT_MESSAGE,
} from './export-document';
import { exportHtml } from './export-html';
import { exportPdf, PRINT_ISOLATION_ID } from './export-pdf';

const PAGE = `<div id="dreva-root" class="dreva-theme-github  dreva-dark">
  <div class="dreva-ai-mask-global"><div class="dreva-render">answer</div></div>
  <div class="dreva-preview"><div class="dreva-render"><h1 id="intro" style="color: red">Intro</h1>
  <p>a <img src="x.png" loading="lazy"></p></div></div></div>`;

let host: FakeHost;
beforeEach(() => {
  document.head.innerHTML = '';
  document.body.innerHTML = PAGE;
  document.title = 'Dreva Markdown';
  host = new FakeHost();
  setHostTransport(host.transport);
});
afterEach(() => setHostTransport(null));

describe('file names', () => {
  it.each([
    ['/docs/notes.md', 'notes', 'notes.md'],
    ['/docs/a.MARKDOWN', 'a', 'a.MARKDOWN'],
    ['C:\\docs\\plan.Md', 'plan', 'plan.Md'],
    ['/docs/.md', 'export', '.md'],
    ['/docs/archive.md.bak', 'archive.md.bak', 'archive.md.bak'],
    ['/docs/a&<b>.md', 'a&<b>', 'a&<b>.md'],
    [null, 'export', 'Dreva Markdown'],
  ])('%s: stem %s, title %s', (path, stem, title) => {
    expect(exportStem(path)).toBe(stem);
    expect(exportTitle(path)).toBe(title);
  });
});

describe('buildExportArticle', () => {
  it('copies the preview render (not the overlay) under the root classes without dark mode', () => {
    const article = buildExportArticle();
    expect(article.id).toBe('dreva-export');
    expect(article.className).toBe('dreva-theme-github');
    expect(article.children).toHaveLength(1);
    expect(article.firstElementChild!.className).toBe('dreva-render');
    expect(article.querySelector('#intro')!.getAttribute('style')).toBe('color: red');
    expect(article.isConnected).toBe(false);
  });

  it.each([
    ['no root', '<div class="dreva-preview"><div class="dreva-render"></div></div>', NO_ROOT_MESSAGE],
    ['no render element', '<div id="dreva-root"><div class="dreva-preview"></div></div>', NO_PREVIEW_MESSAGE],
  ])('%s fails', (_name, html, message) => {
    document.body.innerHTML = html;
    expect(() => buildExportArticle()).toThrow(message);
  });
});

describe('buildExportDocument', () => {
  it('writes the escaped title, the rules in order and the article, without a script', () => {
    const html = buildExportDocument('a&<b>".md', buildExportArticle(), 600, '.page { color: blue }');
    expect(
      html.startsWith('<!DOCTYPE html>\n<html lang="zh-CN">\n  <head>\n    <meta charset="UTF-8">'),
    ).toBe(true);
    expect(html).toContain('<title>a&amp;&lt;b&gt;&quot;.md</title>');
    const order = [
      'overflow: visible !important',
      'max-width: 600px',
      '.page { color: blue }',
      '@media print',
    ];
    const at = order.map((text) => html.indexOf(text));
    expect(at.every((i, n) => i > (at[n - 1] ?? 0))).toBe(true);
    expect(html).toContain('<article id="dreva-export" class="dreva-theme-github">');
    expect(html).toContain('<img src="x.png" loading="lazy">');
    expect(html).not.toContain('<script');
  });

  it('keeps a rule text from closing the style element', () => {
    const html = buildExportDocument('t', buildExportArticle(), 800, 'a::after { content: "</style><b>" }');
    expect(html.match(/<\/style>/g)).toHaveLength(1);
  });
});

describe('exportHtml', () => {
  it.each([
    ['/docs/notes.md', '/docs/notes.html', '<title>notes.md</title>'],
    [null, 'export.html', '<title>Dreva Markdown</title>'],
  ])('%s proposes %s and writes the file chosen', async (path, proposed, title) => {
    host.dialogAnswers.push({ kind: 'save', answer: '/out/page.html' });
    host.folders.add('/out');
    await expect(exportHtml(path, 800)).resolves.toBe(true);
    expect(host.dialogs[0]).toEqual({
      kind: 'save',
      options: { defaultPath: proposed, filters: [{ name: 'HTML', extensions: ['html'] }] },
    });
    expect(host.fileText('/out/page.html')).toContain(title);
  });

  it('writes nothing when the dialog is cancelled', async () => {
    await expect(exportHtml('/docs/notes.md', 800)).resolves.toBe(false);
    expect(host.disk.size).toBe(0);
  });

  it('rejects with the host text when the write fails, and before any dialog without a preview', async () => {
    host.dialogAnswers.push({ kind: 'save', answer: '/missing/page.html' });
    await expect(exportHtml(null, 800)).rejects.toThrow('failed to write /missing/page.html');
    document.body.innerHTML = '<div id="dreva-root"></div>';
    await expect(exportHtml(null, 800)).rejects.toThrow(NO_PREVIEW_MESSAGE);
    expect(host.dialogs).toHaveLength(1);
  });
});

describe('exportPdf', () => {
  const exported = () => document.querySelectorAll('#dreva-export').length;
  const isolation = () => document.querySelectorAll(`#${PRINT_ISOLATION_ID}`).length;

  it('holds the article and the isolation style until the print ends, then restores the page', async () => {
    await exportPdf(null, 700);
    expect(host.printed).toBe(1);
    expect(document.title).toBe('export');
    expect(document.body.lastElementChild!.id).toBe('dreva-export');
    expect(document.querySelector('#dreva-export img')!.hasAttribute('loading')).toBe(false);
    expect(document.getElementById(PRINT_ISOLATION_ID)!.textContent).toContain('max-width: 700px');
    window.dispatchEvent(new Event('afterprint'));
    expect([document.title, exported(), isolation()]).toEqual(['Dreva Markdown', 0, 0]);
  });

  it('removes the leftovers of a print that never ended', async () => {
    await exportPdf('/d/a.md', 800);
    await exportPdf('/d/b.md', 800);
    expect([document.title, exported(), isolation()]).toEqual(['b', 1, 1]);
    window.dispatchEvent(new Event('afterprint'));
    expect([document.title, exported(), isolation()]).toEqual(['Dreva Markdown', 0, 0]);
  });

  it("removes only its own leftovers, never a document's element of the same id", async () => {
    const render = document.querySelector('.dreva-preview .dreva-render')!;
    render.insertAdjacentHTML('beforeend', `<p id="dreva-export">a</p><p id="${PRINT_ISOLATION_ID}">b</p>`);
    await exportPdf('/d/a.md', 800);
    window.dispatchEvent(new Event('afterprint'));
    expect(render.querySelectorAll(`#dreva-export, #${PRINT_ISOLATION_ID}`).length).toBe(2);
  });

  it('restores the page at once when the host cannot print', async () => {
    host.failOn('print_window', 'the window is gone');
    await expect(exportPdf('/d/a.md', 800)).rejects.toThrow('the window is gone');
    expect([document.title, exported(), isolation()]).toEqual(['Dreva Markdown', 0, 0]);
  });

  it('changes nothing on the page without a preview', async () => {
    document.title = 'kept';
    document.querySelector('.dreva-preview')!.remove();
    document.querySelector('.dreva-ai-mask-global')!.remove();
    await expect(exportPdf(null, 800)).rejects.toThrow(NO_PREVIEW_MESSAGE);
    expect([document.title, exported(), isolation(), host.printed]).toEqual(['kept', 0, 0, 0]);
  });
});
