/** The 32-bit FNV-1a hash of the bytes, as the host's fingerprint computes it. */
export function fnv1a(bytes: Uint8Array): number {
  let hash = 0x811c9dc5;
  // An index, not an iterator: a file read at start is hashed once, before the page's code is
  // warm, and the web view ran an iterator's loop over 10 MB more than twice as long.
  for (let i = 0; i < bytes.length; i++) hash = Math.imul(hash ^ bytes[i]!, 0x01000193) >>> 0;
  return hash;
}
