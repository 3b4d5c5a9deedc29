import type { HLJSApi } from 'highlight.js';
import { LazyImport } from '../core/lazy-import';
import { escapeHtml } from '../markdown';

/** Coloured HTML of code: the named language when known, else automatic detection; "" for no code. */
export function highlightWith(hljs: HLJSApi, code: string, lang: string): string {
  if (lang && hljs.getLanguage(lang))
    return hljs.highlight(code, { language: lang, ignoreIllegals: true }).value;
  if (code) return hljs.highlightAuto(code).value;
  return '';
}

const importCommon = async (): Promise<HLJSApi> => (await import('highlight.js/lib/common')).default;

/**
 * The code highlighter as its own chunk, loaded when asked for: its languages take a good part
 * of the page's start. Until it is loaded, code shows as escaped text and the miss is noted, so
 * that the preview renders again once it is there.
 */
export class LazyHighlighter {
  private readonly module: LazyImport<HLJSApi>;
  private missed = false;

  constructor(importer: () => Promise<HLJSApi> = importCommon) {
    this.module = new LazyImport(importer);
  }

  /** Whether the highlighter is loaded. */
  get ready(): boolean {
    return this.module.current !== null;
  }

  /** Loads the highlighter once; a failed load is tried again at the next call. */
  async load(): Promise<void> {
    await this.module.load();
  }

  /** Coloured HTML of code once loaded (`highlightWith`); until then the escaped code. */
  readonly highlight = (code: string, lang: string): string => {
    const hljs = this.module.current;
    if (hljs) return highlightWith(hljs, code, lang);
    this.missed = true;
    return code === '' ? '' : escapeHtml(code);
  };

  /** Whether code was shown uncoloured since the last call. */
  takeMissed(): boolean {
    const missed = this.missed;
    this.missed = false;
    return missed;
  }
}

/** The page's highlighter: highlight.js is one module for the whole page. */
export const pageHighlighter = new LazyHighlighter();
