import type { FileFingerprint } from '../host/commands';
import { fnv1a } from '../host/file-hash';
import { invoke } from '../host/invoke';

/** What a document remembers of its file: the bytes' size and hash, and the stamp when known. */
export interface SeenFile {
  size: number;
  hash: number;
  id?: string;
  mtime?: string;
}

/** A line break as a file writes it. */
export type LineBreak = '\n' | '\r\n' | '\r';

/** A document's bytes as text with line feeds alone, and what their decoding found. */
export interface DecodedDocument {
  text: string;
  /** The file's line break (the most frequent one), which a save writes again. */
  eol: LineBreak;
  /** The bytes began with a UTF-8 byte-order mark, which a save writes again. */
  bom: boolean;
  /** Some bytes were not UTF-8 and read as U+FFFD: a save would not write them back. */
  lossy: boolean;
  /** Not text at all (NUL bytes in content that is not UTF-8): shown, never saved over. */
  binary: boolean;
}

const UTF8_BOM = [0xef, 0xbb, 0xbf];
const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const lenient = new TextDecoder('utf-8', { ignoreBOM: true });
const encoder = new TextEncoder();

function startsWithBom(bytes: Uint8Array): boolean {
  return UTF8_BOM.every((b, i) => bytes[i] === b);
}

const LINE_BREAKS = /\r\n?|\n/g;

/**
 * The text with line feeds alone, as the editor holds it, and the line break the file uses most;
 * a file of mixed breaks is written back with that one.
 */
export function splitLineBreaks(text: string): { text: string; eol: LineBreak } {
  if (!text.includes('\r')) return { text, eol: '\n' };
  let crlf = 0;
  let cr = 0;
  let lf = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 13 && text.charCodeAt(i + 1) === 10) {
      crlf++;
      i++;
    } else if (c === 13) cr++;
    else if (c === 10) lf++;
  }
  const eol: LineBreak = crlf >= lf && crlf >= cr ? '\r\n' : cr > lf ? '\r' : '\n';
  return { text: text.replace(LINE_BREAKS, '\n'), eol };
}

/** Decodes a file's bytes as UTF-8 and tells what could not be read as such. */
export function decodeDocument(bytes: Uint8Array): DecodedDocument {
  const bom = startsWithBom(bytes);
  const body = bom ? bytes.subarray(UTF8_BOM.length) : bytes;
  try {
    return { ...splitLineBreaks(strict.decode(body)), bom, lossy: false, binary: false };
  } catch {
    return { ...splitLineBreaks(lenient.decode(body)), bom, lossy: true, binary: body.includes(0) };
  }
}

/** The bytes a save writes: UTF-8, with the byte-order mark and the line break the file had. */
export function encodeDocument(text: string, bom: boolean, eol: LineBreak = '\n'): Uint8Array {
  const body = encoder.encode(eol === '\n' ? text : text.replace(LINE_BREAKS, eol));
  if (!bom) return body;
  const bytes = new Uint8Array(UTF8_BOM.length + body.length);
  bytes.set(UTF8_BOM);
  bytes.set(body, UTF8_BOM.length);
  return bytes;
}

/** What to remember of bytes just read or written; the stamp only when the host saw the same bytes. */
export function seenFile(bytes: Uint8Array, now: FileFingerprint): SeenFile {
  const seen: SeenFile = { size: bytes.length, hash: fnv1a(bytes) };
  if (now.exists && now.size === seen.size && now.hash === seen.hash) {
    seen.id = now.id;
    seen.mtime = now.mtime;
  }
  return seen;
}

/** How the file stands against what the document remembers of it. */
export type FileChange = 'same' | 'changed' | 'deleted';

/** Compares: the same stamp is the same file; a new stamp over the same bytes (touched) too. */
export function fileChange(seen: SeenFile, now: FileFingerprint): FileChange {
  if (!now.exists) return 'deleted';
  if (seen.id !== undefined && now.id === seen.id && now.mtime === seen.mtime && now.size === seen.size)
    return 'same';
  return now.size === seen.size && now.hash === seen.hash ? 'same' : 'changed';
}

/** The host's fingerprint of the file. */
export function fingerprint(path: string): Promise<FileFingerprint> {
  return invoke('fs_fingerprint', { path });
}

/** Whether a path or name ends in ".md" or ".markdown", in any letter case. */
export function isMarkdownPath(path: string): boolean {
  return /\.(md|markdown)$/i.test(path);
}

/** A file's bytes as read, with what to remember of it. */
export interface DocumentFileRead {
  bytes: Uint8Array;
  seen: SeenFile;
}

/**
 * Reads a file with what to remember of it. The host's fingerprint is asked beside the read: the
 * stamp is kept only when it is of the bytes read (`seenFile`), and the bytes of a large file take
 * the page a while to receive. A failed read is what the answer tells, as if it had been asked alone.
 */
export async function readDocumentFile(path: string): Promise<DocumentFileRead> {
  const reading = invoke('fs_read_text_file', { path });
  const now = fingerprint(path);
  now.catch(() => {});
  const bytes = await reading;
  return { bytes, seen: seenFile(bytes, await now) };
}
