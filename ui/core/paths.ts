// Text operations on file paths as the host hands them to the page; a backslash counts as a slash.

/** The platforms `currentPlatform` tells apart. */
export type Platform = 'darwin' | 'win32' | 'linux';

function slashes(path: string): string {
  return path.replace(/\\/g, '/');
}

/** The folder part of a path: "/" for a top-level name, "." when there is no slash. */
export function dirname(path: string): string {
  const p = slashes(path);
  const i = p.lastIndexOf('/');
  if (i < 0) return '.';
  if (i === 0) return '/';
  return p.slice(0, i);
}

/** The name after the last slash, without `ext` when the name ends with it. */
export function basename(path: string, ext?: string): string {
  const p = slashes(path);
  const name = p.slice(p.lastIndexOf('/') + 1);
  if (ext && name.endsWith(ext)) return name.slice(0, name.length - ext.length);
  return name;
}

/** The name's extension from its last dot, or "" when the name has none beyond a leading dot. */
export function extname(path: string): string {
  const name = basename(path);
  const i = name.lastIndexOf('.');
  return i <= 0 ? '' : name.slice(i);
}

/** Joins path parts, dropping "." and empty pieces and resolving ".." against earlier segments. */
export function joinPath(...parts: (string | null | undefined)[]): string {
  const segments: string[] = [];
  for (const part of parts) {
    if (!part) continue;
    for (const piece of slashes(part).split('/')) {
      if (piece === '' || piece === '.') continue;
      if (piece === '..' && segments.length > 0 && segments[segments.length - 1] !== '..') segments.pop();
      else segments.push(piece);
    }
  }
  // Only the first argument decides whether the result is absolute.
  const first = parts[0];
  const lead = first && slashes(first).startsWith('/') ? '/' : '';
  return lead + segments.join('/');
}

/** The platform the web view runs on, from its user agent. */
export function currentPlatform(userAgent: string = globalThis.navigator?.userAgent ?? ''): Platform {
  const ua = userAgent.toLowerCase();
  if (ua.includes('mac')) return 'darwin';
  if (ua.includes('win')) return 'win32';
  return 'linux';
}
