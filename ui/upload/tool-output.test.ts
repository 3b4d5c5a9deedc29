import { describe, expect, it } from 'vitest';
import { parsePicgoOutput } from './picgo-uploader';
import { parseTyporaOutput } from './script-uploader';
import { parseUPicOutput } from './upic-uploader';

type Row = [name: string, stdout: string, stderr: string, answer: string | { error: string }];

function check(parse: (stdout: string, stderr: string) => string, [, stdout, stderr, answer]: Row): void {
  if (typeof answer === 'string') expect(parse(stdout, stderr)).toBe(answer);
  else expect(() => parse(stdout, stderr)).toThrow(answer.error);
}

describe('parseTyporaOutput', () => {
  const rows: Row[] = [
    [
      'the first line when it is an address',
      '\r\n  https://i.x/a.png  \r\nhttps://i.x/b.png\n',
      '',
      'https://i.x/a.png',
    ],
    ['any letter case of the scheme', 'HTTP://i.x/a.png', '', 'HTTP://i.x/a.png'],
    [
      'a first line that is no address fails with it',
      'uploading...\nhttps://i.x/a.png',
      '',
      { error: 'uploading...' },
    ],
    ['no output: the trimmed errors', ' \n', '  quota exceeded \n', { error: 'quota exceeded' }],
    ['no output and no errors', '', ' ', { error: '上传脚本未输出结果' }],
  ];
  it.each(rows)('%s', (...row) => {
    check((stdout, stderr) => {
      const result = parseTyporaOutput(stdout, stderr, 'shot.png');
      expect(result.msg).toBe('shot.png');
      return result.url;
    }, row);
  });
});

describe('parsePicgoOutput', () => {
  const rows: Row[] = [
    [
      'the address after the marker, not an earlier one',
      'https://i.x/early.png\n[PicGo INFO]: uploading\n[PicGo SUCCESS]:\nnot yet\nhttps://i.x/up.png\nhttps://i.x/later.png',
      '',
      'https://i.x/up.png',
    ],
    ['the marker in any letter case', '[picgo success]\nhttps://i.x/a.png', '', 'https://i.x/a.png'],
    [
      'without the marker, the last address',
      'https://i.x/a.png\nhttps://i.x/b.png\ndone',
      '',
      'https://i.x/b.png',
    ],
    [
      'a marker with no address after it falls back to the last',
      'https://i.x/a.png\n[PicGo SUCCESS]',
      '',
      'https://i.x/a.png',
    ],
    [
      'an address only on the errors',
      'working',
      '[PicGo SUCCESS]\r\nhttps://i.x/e.png\r\n',
      'https://i.x/e.png',
    ],
    ['a line counts whole', 'https://i.x/a.png (copied)', '', 'https://i.x/a.png (copied)'],
    ['no address: the errors first', 'some output', ' auth failed ', { error: 'auth failed' }],
    ['no address and no errors: the output', ' some output ', '', { error: 'some output' }],
    ['nothing at all', '', '', { error: 'PicGo 未返回 URL' }],
  ];
  it.each(rows)('%s', (...row) => check(parsePicgoOutput, row));
});

describe('parseUPicOutput', () => {
  const rows: Row[] = [
    [
      'the address after "Output URL:"',
      'https://i.x/a.png\nOutput URL:\nhttps://i.x/b.png\nhttps://i.x/c.png',
      '',
      'https://i.x/b.png',
    ],
    ['"output url" without the colon', 'OUTPUT URL\nhttps://i.x/b.png', '', 'https://i.x/b.png'],
    [
      'a marker line with more on it is no marker',
      'Output URL: x\nhttps://i.x/a.png\nhttps://i.x/b.png',
      '',
      'https://i.x/b.png',
    ],
    ['the errors are not searched', 'nothing', 'https://i.x/e.png', { error: 'https://i.x/e.png' }],
    ['no address and no errors: the output', ' nothing ', '', { error: 'nothing' }],
    ['nothing at all', '', '', { error: 'uPic 未返回 URL' }],
  ];
  it.each(rows)('%s', (...row) => check(parseUPicOutput, row));
});
