import { toWellFormed } from '../../markdown/common/text';

/**
 * Percent-encodes document text for a URL component. encodeURIComponent throws on a lone
 * surrogate, which would make a whole parse fail, so the text is made well-formed first.
 */
export function encodeUriText(text: string): string {
  return encodeURIComponent(toWellFormed(text));
}
