import { describe, expect, it } from 'vitest';
import { blendOverWhite, isLocalImageSrc, legacyColours, styleTextOf } from './wechat-styles';

describe('legacyColours', () => {
  it.each([
    [
      'linear-gradient(transparent 60%, color(srgb 1 0.5 0 / 0.25) 60%)',
      'linear-gradient(transparent 60%, rgba(255, 128, 0, 0.25) 60%)',
    ],
    ['color(srgb 0 0 0 / 0.08) 0px 4px 12px 0px', 'rgba(0, 0, 0, 0.08) 0px 4px 12px 0px'],
    [
      'rgb(1 2 3 / 50%) 0px 0px 1px, rgb(4, 5, 6) 0px 0px 2px',
      'rgba(1, 2, 3, 0.5) 0px 0px 1px, rgb(4, 5, 6) 0px 0px 2px',
    ],
    ['underline solid color(srgb 0.2 0.4 0.6)', 'underline solid rgb(51, 102, 153)'],
    ['none', 'none'],
  ])('%s', (value, legacy) => expect(legacyColours(value)).toBe(legacy));
});

describe('blendOverWhite', () => {
  it.each([
    ['rgb(10, 20, 30)', 'rgb(10, 20, 30)'],
    ['rgba(0, 0, 0, 0.5)', 'rgb(128, 128, 128)'],
    ['RGBA(100, 200, 50, 0.25)', 'rgb(216, 241, 204)'],
    ['rgb(0 0 0 / 50%)', 'rgb(128, 128, 128)'],
    ['rgb(9.6 105.4 218 / 0.9995)', 'rgb(10, 105, 218)'],
    ['color(srgb 0 0.4 1 / 0.1)', 'rgb(230, 240, 255)'],
    ['color(srgb 1 0.5 0)', 'rgb(255, 128, 0)'],
    ['1px solid rgba(255, 0, 0, 0.5)', 'rgb(255, 128, 128)'],
    ['rgba(1, 2, 3, 0)', 'rgb(255, 255, 255)'],
    ['transparent', 'rgb(255, 255, 255)'],
    ['', 'rgb(255, 255, 255)'],
    ['color-mix(in srgb, red 10%, white)', 'rgb(255, 255, 255)'],
    ['currentcolor', 'currentcolor'],
  ])('%s gives %s', (colour, opaque) => expect(blendOverWhite(colour)).toBe(opaque));
});

describe('isLocalImageSrc', () => {
  it.each([
    ['assets/a.png', true],
    ['../img/a.png', true],
    ['C:\\pics\\a.png', true],
    ['file:///home/u/a.png', true],
    ['  DREVA-FILE://localhost/home/u/a.png', true],
    ['dreva://app/icon.png', true],
    ['http://img.example/a.png', false],
    ['HTTPS://img.example/a.png', false],
    ['data:image/png;base64,AA==', false],
    ['//cdn.example/a.png', false],
    ['ftp://host/a.png', false],
    ['mailto:a@b.c', false],
    ['   ', false],
  ])('%s: %s', (src, local) => expect(isLocalImageSrc(src)).toBe(local));
});

const computed = (values: Record<string, string>) =>
  ({ getPropertyValue: (name: string) => values[name] ?? '' }) as unknown as CSSStyleDeclaration;

describe('styleTextOf', () => {
  it('writes what differs from the defaults, blends the colours of "-color" properties and skips variables', () => {
    const text = styleTextOf(
      computed({
        color: 'rgba(0, 0, 0, 0.5)',
        'background-color': 'rgba(0, 0, 0, 0.5)',
        'font-size': ' 15px ',
        'font-weight': '400',
        'font-family': 'var(--font)',
        'line-height': 'normal',
        'text-decoration': 'none solid rgb(31, 35, 40)',
        'text-decoration-color': 'color-mix(in srgb, red, blue)',
        'vertical-align': 'baseline',
        opacity: '1',
        'margin-top': '0px',
        'margin-bottom': '16px',
        'border-top-width': '1px',
        'border-top-style': 'solid',
        'border-top-color': 'rgba(255, 0, 0, 0.5)',
        'border-left-width': '4px',
        'border-left-style': 'none',
        'border-left-color': 'red',
        display: 'inline-flex',
        'background-image': 'linear-gradient(red, blue)',
      }),
    );
    expect(text).toBe(
      'color:rgba(0, 0, 0, 0.5);background-color:rgb(128, 128, 128);font-size:15px;margin-bottom:16px;' +
        'border-top:1px solid rgb(255, 128, 128);display:inline-block;background-image:linear-gradient(red, blue)',
    );
  });

  it.each([
    ['block', 'url("a.png")'],
    ['flex', 'linear-gradient(red, blue), url(a.png)'],
  ])('leaves out display %s and background image %s', (display, image) => {
    expect(styleTextOf(computed({ display, 'background-image': image }))).toBe('');
  });
});
