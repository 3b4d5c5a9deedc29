// Reads an exported HTML file and prints what the end-to-end run checks about it as JSON: whether
// it is one whole document with its styles inline, its headings and text, and every address it
// holds (CSS url() values and src/href attributes) that a copy moved elsewhere could not load.
//   node standalone-html.mjs FILE [ADDRESS...]   ADDRESS: the document's own, kept as written
import { readFileSync } from 'node:fs';

const [file, ...ownAddresses] = process.argv.slice(2);
const html = readFileSync(file, 'utf8');
const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => m[1]).join('\n');
const body = /<body>([\s\S]*)<\/body>/.exec(html)?.[1] ?? '';

const addresses = [
  ...[...styles.matchAll(/url\(\s*(["']?)(.*?)\1\s*\)/g)].map((m) => m[2]),
  ...[...html.matchAll(/\s(?:src|href|srcset|poster|data)=(?:"([^"]*)"|'([^']*)')/g)].map(
    (m) => m[1] ?? m[2],
  ),
];
// Loadable from anywhere: inline data, the web, a place in the file itself.
const portable = (address) => /^(?:data:|https?:\/\/|mailto:|#)/i.test(address);
const strip = (text) =>
  text
    .replace(/<[^>]*>/g, '')
    .replace(/\s+/g, ' ')
    .trim();

console.log(
  JSON.stringify({
    whole:
      html.startsWith('<!DOCTYPE html>\n<html lang="zh-CN">') &&
      /<head>[\s\S]*<meta charset="UTF-8">[\s\S]*<\/head>\s*<body>/.test(html) &&
      html.trimEnd().endsWith('</html>'),
    title: /<title>(.*?)<\/title>/.exec(html)?.[1] ?? null,
    // Nothing loaded from outside the file: no stylesheet link, no script.
    external: /<link\b|<script\b/i.test(html),
    styleBytes: styles.length,
    inlineFonts: (styles.match(/@font-face\s*\{[^}]*url\("data:font\//g) ?? []).length,
    article: /<article id="dreva-export" class="[^"]*dreva-theme-/.test(body),
    headings: [...body.matchAll(/<h([1-6])\b[^>]*>([\s\S]*?)<\/h\1>/g)].map((m) => `h${m[1]} ${strip(m[2])}`),
    text: strip(body),
    math: body.includes('class="katex'),
    unmovable: [...new Set(addresses.filter((a) => !portable(a) && !ownAddresses.includes(a)))],
    own: ownAddresses.filter((a) => addresses.includes(a)),
  }),
);
