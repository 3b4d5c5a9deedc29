import { createNode, type AstNode } from '../ast';
import { InlineParser, type InlineParseContext, type ParseResult } from '../parser';
import { escapeHtml } from '../common/text';
import { renderLinkHtml, unescapeBackslashes } from '../common/url';
import { nextIndexOf } from './text-scan';

const EMAIL_LOCAL = /^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+$/;
const EMAIL_LABEL = /^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/;
const URI_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]{1,31}$/;
const URI_FORBIDDEN = /[\u0000-\u0020\u007f<>]/;
const PERCENT_ENCODED = /["{}|\\^`[\]\u0000-\u0020\u007f]/g;

/** An e-mail address as an autolink accepts it. */
export function isValidEmail(text: string): boolean {
  const at = text.indexOf('@');
  if (at <= 0 || at !== text.lastIndexOf('@') || at === text.length - 1 || text.includes('\\')) return false;
  const local = text.slice(0, at);
  if (!EMAIL_LOCAL.test(local) || !/[A-Za-z0-9]$/.test(text)) return false;
  return text
    .slice(at + 1)
    .split('.')
    .every((label) => EMAIL_LABEL.test(label));
}

/** An absolute URI: a 2-32 character scheme, ":", then no controls, blanks or angle brackets. */
export function isValidUri(text: string): boolean {
  const colon = text.indexOf(':');
  if (colon < 0 || !URI_SCHEME.test(text.slice(0, colon))) return false;
  const rest = text.slice(colon + 1);
  return rest.length > 0 && !URI_FORBIDDEN.test(rest);
}

function percentEncode(uri: string): string {
  return uri.replace(
    PERCENT_ENCODED,
    (ch) => `%${ch.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`,
  );
}

function literal(value: string, length: number): AstNode {
  return createNode('text', length, value);
}

/** A URI or e-mail address between angle brackets; any other bracketed span stays literal. */
export class AutolinkParser extends InlineParser {
  constructor() {
    super('autolink', true);
  }

  override openingChars(): string {
    return '<';
  }

  override canOpenAt(text: string, index: number): boolean {
    return text[index] === '<';
  }

  override parse(text: string, index: number, ctx: InlineParseContext): ParseResult | null {
    // Through the text's table: a search per "<" of a text without ">" was quadratic.
    const close = nextIndexOf(text, '>', index + 1, ctx.getTextCache(text));
    if (close < 0) return { node: literal('<', 1), nextIndex: index + 1 };
    if (close === index + 1) return { node: literal('<>', 2), nextIndex: index + 2 };
    const inner = text.slice(index + 1, close);
    const span = close + 1 - index;
    const whole = () => ({ node: literal(`<${unescapeBackslashes(inner)}>`, span), nextIndex: close + 1 });
    if (/[ \t\n\r]/.test(inner)) return whole();
    if (isValidEmail(inner)) {
      return {
        node: createNode('autolink', span, undefined, undefined, { url: `mailto:${inner}`, label: inner }),
        nextIndex: close + 1,
      };
    }
    if (isValidUri(inner)) {
      return {
        node: createNode('autolink', span, undefined, undefined, { url: percentEncode(inner), label: inner }),
        nextIndex: close + 1,
      };
    }
    if (text[close - 1] === '\\') return { node: literal('<', 1), nextIndex: index + 1 };
    return whole();
  }

  override render(node: AstNode): string {
    return renderLinkHtml(String(node.props?.url ?? ''), escapeHtml(node.props?.label ?? ''));
  }
}
