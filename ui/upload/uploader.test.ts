import { describe, expect, it } from 'vitest';
import { stagedFileName } from './upload-service';
import { LocalUploader } from './local-uploader';

const settings = (values: Record<string, unknown>) => ({ getItem: (key: string) => values[key] });
const uploader = (documentPath: string, values: Record<string, unknown> = {}) =>
  new LocalUploader(documentPath, settings(values), 'linux');

describe('file names', () => {
  it.each([
    ['截图 1.png', '截图_1.png', '截图_1-1718000000000.png'],
    ['café.png', 'caf_.png', 'caf_-1718000000000.png'],
    ['my shot (2).png', 'my_shot_2_.png', 'my_shot_2_-1718000000000.png'],
    ['', 'file', 'file-1718000000000'],
    ['.png', '.png', '.png-1718000000000'],
    ['..', 'file', '.-1718000000000.'],
    ['a/../../b.png', 'a_.._.._b.png', 'b-1718000000000.png'],
    ['archive.tar.gz', 'archive.tar.gz', 'archive.tar-1718000000000.gz'],
  ])('%j: staged as %j, copied as %j', (name, staged, copy) => {
    expect(stagedFileName(name)).toBe(staged);
    expect(uploader('/d/n.md').uniqueFileName(name, 1718000000000)).toBe(copy);
  });
});

describe('Uploader', () => {
  it.each([
    [0, 1000],
    [500, 1000],
    [-5, 1000],
    [60000, 60000],
    [1500.5, 1500.5],
    [undefined, 60000],
    ['2000', 60000],
  ])('a time-out setting of %j sends %j', (setting, sent) => {
    expect(uploader('/d/n.md', { 'upload.timeoutMs': setting }).timeoutMs).toBe(sent);
  });

  it.each([
    ['/home/u/docs/note.md', '/home/u/docs'],
    ['/note.md', '/'],
    ['C:\\docs\\note.md', 'C:/docs'],
    ['C:/note.md', 'C:'],
  ])('the folder of %j is %j', (path, dir) => {
    expect(uploader(path).documentDir).toBe(dir);
  });

  it('tells addresses by their scheme in any letter case', () => {
    const u = uploader('/d/n.md');
    expect(['https://a', 'HTTP://a', 'ftp://a', ' https://a', 'http:/a'].map((t) => u.isUrl(t))).toEqual([
      true,
      true,
      false,
      false,
      false,
    ]);
  });
});
