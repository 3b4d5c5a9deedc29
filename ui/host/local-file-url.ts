// The address under which the host's local-file scheme serves a local file.

/** Scheme and host of every local-file address. */
export const LOCAL_FILE_ORIGIN = 'dreva-file://localhost';

const UNRESERVED = /[A-Za-z0-9\-._~]/;

function encodeSegment(segment: string): string {
  let out = '';
  for (const char of segment) {
    if (UNRESERVED.test(char)) {
      out += char;
      continue;
    }
    // UTF-8 bytes, so the host decodes the same path (a lone surrogate becomes U+FFFD).
    for (const byte of new TextEncoder().encode(char))
      out += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

/** The local-file address of an absolute path: every segment percent-encoded, "/" kept. */
export function toLocalFileUrl(path: string): string {
  const absolute = path.startsWith('/') ? path : '/' + path;
  return LOCAL_FILE_ORIGIN + absolute.split('/').map(encodeSegment).join('/');
}
