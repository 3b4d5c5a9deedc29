import { isSafeUrl } from '../../markdown/common/url';

/** A header URL that may reach an href or src: the empty text when it is missing or unsafe. */
export function usableUrl(url: unknown): string {
  const text = typeof url === 'string' ? url : '';
  return text !== '' && isSafeUrl(text) ? text : '';
}
