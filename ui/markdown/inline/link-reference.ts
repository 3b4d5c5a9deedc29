import type { AstNode } from '../ast';
import { escapeHtml, normalizeLabel } from '../common/text';
import { renderLinkHtml, unescapeBackslashes } from '../common/url';
import type { InlineParseContext, RenderContext } from '../parser';
import { REF_PREFIX, type ParserStore } from '../parser-store';
import { findLinkTextEnd, scanLabelEnd, type BracketCache } from './link-brackets';

/** A link reference definition as the store keeps it. */
export interface LinkReference {
  id: string;
  href: string;
  title: string;
}

/** One text-and-label pair inside a reference window. */
export interface ReferenceCandidate {
  offset: number;
  end: number;
  refKey: string;
  children: AstNode[];
}

export { REF_PREFIX };

/** The definition stored for a normalised label, if any. */
export function lookupReference(store: ParserStore, refKey: string): LinkReference | undefined {
  const value = store.get(REF_PREFIX + refKey);
  return value && typeof value === 'object' ? (value as LinkReference) : undefined;
}

/** The end of the chain of bracket groups "[text][label][label]..." that starts at i. */
export function referenceWindowEnd(text: string, i: number, cache?: BracketCache): number {
  let n = i;
  while (text[n] === '[') {
    const e = findLinkTextEnd(text, n + 1, cache);
    if (e < 0) break;
    if (text[e + 1] !== '[') {
      n = e + 1;
      break;
    }
    const f = scanLabelEnd(text, e + 2);
    if (f < 0) break;
    n = f + 1;
  }
  return n;
}

/** Every text-and-label pair in a window, with the inline nodes of its text. */
export function referenceCandidates(window: string, ctx: InlineParseContext): ReferenceCandidate[] {
  const candidates: ReferenceCandidate[] = [];
  // A scratch map of its own, dropped with the window: one kept per window for the whole parse
  // made a paragraph of many references hold a map for each until its parse ended.
  const cache: BracketCache = new Map();
  for (let p = window.indexOf('['); p >= 0; p = window.indexOf('[', p + 1)) {
    const e = findLinkTextEnd(window, p + 1, cache);
    if (e < 0 || window[e + 1] !== '[') continue;
    const f = scanLabelEnd(window, e + 2);
    if (f < 0) continue;
    const linkText = window.slice(p + 1, e);
    const label = window.slice(e + 2, f);
    candidates.push({
      offset: p,
      end: f + 1,
      refKey: normalizeLabel(label === '' ? linkText : label),
      children: ctx.parseInline(linkText),
    });
  }
  return candidates;
}

/** Source text shown as written: escapes resolved, then HTML-escaped. */
export function literalText(text: string): string {
  return escapeHtml(unescapeBackslashes(text));
}

/** HTML of a reference window: its first defined pair as a link, the rest as text. */
export function renderReferenceWindow(
  window: string,
  candidates: readonly ReferenceCandidate[],
  ctx: RenderContext,
): string {
  for (const candidate of candidates) {
    const ref = lookupReference(ctx.store, candidate.refKey);
    if (!ref) continue;
    return (
      literalText(window.slice(0, candidate.offset)) +
      renderLinkHtml(ref.href, ctx.renderInline(candidate.children), ref.title) +
      renderWindowRest(window.slice(candidate.end), ctx)
    );
  }
  return literalText(window);
}

/** The window after its link: a trailing defined shortcut reference becomes a link of its source. */
export function renderWindowRest(rest: string, ctx: RenderContext): string {
  if (!rest.startsWith('[')) return literalText(rest);
  const e = findLinkTextEnd(rest, 1);
  if (e < 0 || rest[e + 1] === '(' || rest[e + 1] === '[') return literalText(rest);
  const bracketText = rest.slice(1, e);
  const ref = lookupReference(ctx.store, normalizeLabel(bracketText));
  if (!ref) return literalText(rest);
  return renderLinkHtml(ref.href, escapeHtml(bracketText), ref.title) + literalText(rest.slice(e + 1));
}
