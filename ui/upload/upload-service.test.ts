import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FAKE_TEMP_FOLDER, FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { UploadService } from './upload-service';

const NOW = 1718000000000;
const png = (text = 'PNG') => new TextEncoder().encode(text);
const settings = (values: Record<string, unknown>) => ({ getItem: (key: string) => values[key] });

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost();
  host.seedFile('/docs/note.md', '# note');
  setHostTransport(host.transport);
  vi.spyOn(Date, 'now').mockReturnValue(NOW);
});
afterEach(() => {
  setHostTransport(null);
  vi.restoreAllMocks();
});

const service = (values: Record<string, unknown>, path = '/docs/note.md') =>
  new UploadService(path, settings({ 'upload.directory': 'assets', ...values }), 'linux');
const stagingFolders = () => [...host.folders].filter((f) => f.startsWith(FAKE_TEMP_FOLDER + '/'));

describe('UploadService checks', () => {
  it.each([
    ['uploads off', { 'upload.mode': 'off' }, '/docs/note.md', '文件上传已禁用'],
    ['an unsaved document', { 'upload.mode': 'local' }, '', '请先保存文档后再上传本地文件'],
    ['an unknown mode', { 'upload.mode': 'ftp' }, '/docs/note.md', '未知上传模式: ftp'],
    ['a mode that is no text', { 'upload.mode': 3 }, '/docs/note.md', '未知上传模式: 3'],
    [
      'a mode named like an object member',
      { 'upload.mode': 'constructor' },
      '/docs/note.md',
      '未知上传模式: constructor',
    ],
  ])('%s fails before anything touches the disk', async (_name, values, path, message) => {
    await expect(
      service(values, path).upload({ name: 'a.png', mime: 'image/png', bytes: png() }),
    ).rejects.toThrow(message);
    expect(host.commandNames()).toEqual([]);
  });
});

describe('UploadService staging', () => {
  it('stages the file in a folder of its own inside the private temporary folder and removes it', async () => {
    const staged: string[] = [];
    const answer = service({ 'upload.mode': 'local' }).upload({
      name: 'my shot (2).png',
      mime: 'image/png',
      bytes: png(),
    });
    await expect(answer).resolves.toEqual({ url: `assets/my_shot_2_-${NOW}.png`, msg: 'my shot (2).png' });
    for (const call of host.calls)
      if (call.command === 'fs_write_file') staged.push(call.args.path as string);
    expect(staged[0]).toMatch(
      new RegExp(`^${FAKE_TEMP_FOLDER}/dreva-upload-${NOW}-[0-9a-f]{16}/my_shot_2_\\.png$`),
    );
    const mkdir = host.calls.find((c) => c.command === 'fs_mkdir');
    expect(mkdir?.args.options).toEqual({ recursive: false, mode: 0o700 });
    expect(host.fileText(`/docs/assets/my_shot_2_-${NOW}.png`)).toBe('PNG');
    expect(stagingFolders()).toEqual([]);
  });

  it('an empty name is staged and answered as "file"', async () => {
    const answer = await service({ 'upload.mode': 'local' }).upload({
      name: '',
      mime: 'image/png',
      bytes: png(),
    });
    expect(answer).toEqual({ url: `assets/file-${NOW}`, msg: 'file' });
  });

  it('removes the staging folder after a failed upload too (uPic outside macOS)', async () => {
    await expect(
      service({ 'upload.mode': 'upic' }).upload({ name: 'a.png', mime: 'image/png', bytes: png() }),
    ).rejects.toThrow('uPic 仅支持 macOS');
    expect(host.commandNames()).toContain('fs_mkdir');
    expect(stagingFolders()).toEqual([]);
  });

  it('keeps the outcome when the removal fails', async () => {
    host.failOn('fs_remove', 'failed to remove: Permission denied');
    const answer = service({ 'upload.mode': 'local' }).upload({
      name: 'a.png',
      mime: 'image/png',
      bytes: png(),
    });
    await expect(answer).resolves.toEqual({ url: `assets/a-${NOW}.png`, msg: 'a.png' });
  });

  it('passes the host text of a failed write on, as an Error', async () => {
    host.failOn('fs_write_file', 'failed to write x: No space left on device');
    const answer = service({ 'upload.mode': 'local' }).upload({
      name: 'a.png',
      mime: 'image/png',
      bytes: png(),
    });
    await expect(answer).rejects.toThrow(new Error('failed to write x: No space left on device'));
    expect(stagingFolders()).toEqual([]);
  });

  it('never writes into or removes a staging folder it could not make itself', async () => {
    host.failOn('fs_mkdir', 'failed to create the folder x: File exists');
    const answer = service({ 'upload.mode': 'local' }).upload({
      name: 'a.png',
      mime: 'image/png',
      bytes: png(),
    });
    await expect(answer).rejects.toThrow('File exists');
    expect(host.commandNames()).not.toContain('fs_write_file');
    expect(host.commandNames()).not.toContain('fs_remove');
  });

  it('five images of one name uploaded at once get five staging folders and five copies', async () => {
    const uploads = [1, 2, 3, 4, 5].map((n) =>
      service({ 'upload.mode': 'local' }).upload({
        name: 'image.png',
        mime: 'image/png',
        bytes: png(`PNG${n}`),
      }),
    );
    const urls = (await Promise.all(uploads)).map((r) => r.url);
    expect(new Set(urls).size).toBe(5);
    const copies = [...host.disk.keys()].filter((p) => p.startsWith('/docs/assets/'));
    expect(copies.map((p) => host.fileText(p)).sort()).toEqual(['PNG1', 'PNG2', 'PNG3', 'PNG4', 'PNG5']);
    const staged = host.calls.filter((c) => c.command === 'fs_mkdir' && c.args.path !== '/docs/assets');
    expect(new Set(staged.map((c) => c.args.path)).size).toBe(5);
  });
});

describe('LocalUploader folders', () => {
  it.each([
    ['assets', '/docs/note.md', `/docs/assets/x-${NOW}.png`, `assets/x-${NOW}.png`],
    ['  img\\shots/ ', '/docs/note.md', `/docs/img/shots/x-${NOW}.png`, `img/shots/x-${NOW}.png`],
    ['', '/docs/note.md', `/docs/x-${NOW}.png`, `x-${NOW}.png`],
    ['../img', '/docs/note.md', `/img/x-${NOW}.png`, `../img/x-${NOW}.png`],
    ['/abs/pics', '/docs/note.md', `/docs/abs/pics/x-${NOW}.png`, `abs/pics/x-${NOW}.png`],
    ['assets', '/note.md', `/assets/x-${NOW}.png`, `assets/x-${NOW}.png`],
  ])('%j beside %j copies to %j and answers %j', async (directory, doc, copy, url) => {
    const answer = await service({ 'upload.mode': 'local', 'upload.directory': directory }, doc).upload({
      name: 'x.png',
      mime: 'image/png',
      bytes: png(),
    });
    expect(answer.url).toBe(url);
    expect(host.fileText(copy)).toBe('PNG');
  });

  it('never overwrites a file that is already there', async () => {
    host.seedFile(`/docs/assets/x-${NOW}.png`, 'OLD');
    host.seedFile(`/docs/assets/x-${NOW}-2.png`, 'OLD');
    const answer = await service({ 'upload.mode': 'local' }).upload({
      name: 'x.png',
      mime: 'image/png',
      bytes: png(),
    });
    expect(answer.url).toBe(`assets/x-${NOW}-3.png`);
    expect(host.fileText(`/docs/assets/x-${NOW}.png`)).toBe('OLD');
  });
});

describe('UploadService failures', () => {
  it("a failing script's message names the user's file, not the staging copy", async () => {
    setHostTransport(async (command, args) => {
      if (command !== 'run_command') return host.transport(command, args);
      const staged = (args.args as string[]).at(-1);
      return { code: 1, signal: null, stdout: '', stderr: `cannot upload ${staged}: quota exceeded` };
    });
    const failure = service({ 'upload.mode': 'script', 'upload.script': 'up' }).upload({
      name: 'holiday.png',
      mime: 'image/png',
      bytes: png(),
    });
    await expect(failure).rejects.toThrow(new Error('cannot upload holiday.png: quota exceeded'));
  });
});
