import { trimWhitespace } from '../../markdown/common/text';
import { encodeUriText } from '../common/encode-uri';
import { DEFAULT_MATH_API_HOST, resolveApiHost, type ApiHost } from '../common/image-services';

/** Options of a math image address: host override, inline form and text colour. */
export interface MathImageOptions {
  apiHost?: ApiHost;
  inline?: boolean;
  color?: string;
}

/** The remote image address of TeX, or the empty text when no host is on; configured is the parser's apiHost. */
export function buildMathImageSrc(tex: string, options: MathImageOptions = {}, configured?: ApiHost): string {
  const t = trimWhitespace(String(tex ?? ''));
  if (t === '') return '';
  const host = resolveApiHost([options.apiHost, configured], DEFAULT_MATH_API_HOST);
  if (host === null) return '';
  let src = `${host}/?${options.inline === true ? 'inline' : 'from'}=${encodeUriText(t)}`;
  if (options.color !== undefined && options.color !== '') src += `&color=${encodeUriText(options.color)}`;
  return src;
}
