import { afterEach, describe, expect, it } from 'vitest';
import { FakeHost } from '../host/fake-host';
import { setHostTransport } from '../host/invoke';
import { desktopUploader } from './desktop-uploader';

afterEach(() => setHostTransport(null));

describe('desktopUploader', () => {
  it.each([
    ['an unsaved document', null, { 'upload.mode': 'local' }, '请先保存文档后再上传本地文件'],
    [
      'a failed upload',
      '/docs/n.md',
      { 'upload.mode': 'script', 'upload.script': ' ' },
      '未配置 upload.script',
    ],
  ])('%s: the error dialog first, then the failure', async (_name, path, values, message) => {
    const host = new FakeHost();
    setHostTransport(host.transport);
    const upload = desktopUploader({ getItem: (k) => (values as Record<string, unknown>)[k] }, () => path);
    await expect(upload(new File(['x'], 'a.png', { type: 'image/png' }))).rejects.toThrow(message);
    expect(host.dialogs).toEqual([
      { kind: 'message', options: { message: `上传失败: ${message}`, title: '上传失败', kind: 'error' } },
    ]);
  });

  it('uploads the file content under its name', async () => {
    const host = new FakeHost();
    host.seedFile('/docs/n.md', '');
    setHostTransport(host.transport);
    const upload = desktopUploader(
      { getItem: (k) => ({ 'upload.mode': 'local', 'upload.directory': '' })[k] },
      () => '/docs/n.md',
    );
    const { url, msg } = await upload(new File(['PNG'], 'a.png', { type: 'image/png' }));
    expect(msg).toBe('a.png');
    expect(host.fileText('/docs/' + url)).toBe('PNG');
    expect(host.dialogs).toEqual([]);
  });
});
