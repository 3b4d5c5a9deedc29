import hljs from 'highlight.js/lib/common';

/** Coloured HTML of code: the named language when known, else automatic detection; "" for no code. */
export function highlightCodeHtml(code: string, lang: string): string {
  if (lang && hljs.getLanguage(lang))
    return hljs.highlight(code, { language: lang, ignoreIllegals: true }).value;
  if (code) return hljs.highlightAuto(code).value;
  return '';
}
