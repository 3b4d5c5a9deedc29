import { afterEach, describe, expect, it } from 'vitest';
import { fnv1a } from '../host/file-hash';
import { setHostTransport } from '../host/invoke';
import { readDocumentFile } from './document-file';

const bytes = new TextEncoder().encode('# Title\n');

// A host whose answers wait until the test releases them, recording what was asked.
function scriptedHost(answers: Record<string, () => unknown>) {
  const asked: string[] = [];
  const waiting: (() => void)[] = [];
  setHostTransport((command) => {
    asked.push(command);
    return new Promise((resolve, reject) =>
      waiting.push(() => {
        try {
          resolve(answers[command]!());
        } catch (error) {
          reject(error);
        }
      }),
    );
  });
  return { asked, release: () => waiting.splice(0).forEach((answer) => answer()) };
}

const print = (hash: number) => ({ exists: true, id: '1:2', size: bytes.length, mtime: '7', hash });

afterEach(() => setHostTransport(null));

describe('readDocumentFile', () => {
  it('asks the fingerprint beside the read and keeps the stamp of the same bytes', async () => {
    const host = scriptedHost({ fs_read_text_file: () => bytes, fs_fingerprint: () => print(fnv1a(bytes)) });
    const read = readDocumentFile('/d/a.md');
    await Promise.resolve();
    expect(host.asked).toEqual(['fs_read_text_file', 'fs_fingerprint']);
    host.release();
    expect(await read).toEqual({
      bytes,
      seen: { size: bytes.length, hash: fnv1a(bytes), id: '1:2', mtime: '7' },
    });
  });

  it('keeps no stamp when the host fingerprinted other bytes (the file changed meanwhile)', async () => {
    const host = scriptedHost({
      fs_read_text_file: () => bytes,
      fs_fingerprint: () => print(fnv1a(bytes) ^ 1),
    });
    const read = readDocumentFile('/d/a.md');
    host.release();
    expect((await read).seen).toEqual({ size: bytes.length, hash: fnv1a(bytes) });
  });

  it("tells a failed read's failure though the fingerprint failed too", async () => {
    const host = scriptedHost({
      fs_read_text_file: () => {
        throw 'failed to open the file /d/a.md: No such file or directory';
      },
      fs_fingerprint: () => {
        throw 'fingerprint failed';
      },
    });
    const read = readDocumentFile('/d/a.md');
    host.release();
    await expect(read).rejects.toBe('failed to open the file /d/a.md: No such file or directory');
  });
});
