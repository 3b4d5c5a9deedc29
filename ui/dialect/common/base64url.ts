// Base64 runs over binary strings in chunks: spreading a large byte array into one call would
// overflow the argument limit.
const CHUNK = 0x8000;

/** The UTF-8 bytes of a text in URL-safe Base64 without padding; the empty text on failure. */
export function base64UrlEncode(text: string): string {
  try {
    const bytes = new TextEncoder().encode(String(text));
    let binary = '';
    for (let i = 0; i < bytes.length; i += CHUNK)
      binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  } catch {
    return '';
  }
}

/** The text of URL-safe Base64 (padding optional); malformed UTF-8 gives U+FFFD, bad Base64 the empty text. */
export function base64UrlDecode(text: string): string {
  try {
    let b64 = String(text).replace(/-/g, '+').replace(/_/g, '/');
    if (b64.length % 4 === 1) return '';
    if (b64.length % 4 !== 0) b64 += '='.repeat(4 - (b64.length % 4));
    const binary = atob(b64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8').decode(bytes);
  } catch {
    return '';
  }
}
