import { describe, expect, it } from 'vitest';
import { delimiterRun, isPunctuation } from './emphasis';
import { paragraphShape } from './test-helpers';

describe('emphasis matching', () => {
  it.each([
    ['*a*', 'em(a)'],
    ['***a***', 'em(strong(a))'],
    ['**a*', '*em(a)'],
    ['*a**', 'em(a)*'],
    ['_a ***b** c_', 'em(a *strong(b) c)'],
    ['*x **y* z*', '*x em(em(y) z)'],
    ['**a **b** c**', 'strong(a b c)'],
    ['****a****', 'strong(a)'],
    ['foo******bar*********baz', 'foostrong(bar)***baz'],
    ['foo_bar_', 'foo_bar_'],
    ['_foo_bar_baz_', 'em(foo_bar_baz)'],
    ['*foo**bar*', 'em(foo**bar)'],
    ['*(*foo*)*', 'em((em(foo)))'],
    ['*a `b*` c*', 'em(a code(b*) c)'],
    ['** a **', '** a **'],
    ['(_a_)', '(em(a))'],
    ['$_a_$', '$_a_$'],
    // Nested matches with siblings after them, inside and outside: the outermost matches inside
    // a match are found past the span of the one reaching furthest.
    ['*a **b *c* d** e* *f*', 'em(a strong(b em(c) d) e) em(f)'],
    ['**a *b **c** d* e** f *g*', 'strong(a em(b strong(c) d) e) f em(g)'],
    ['*a **b** c **d *e* f** g*', 'em(a strong(b) c strong(d em(e) f) g)'],
    ['*a *b *c d* e* f* g*', 'em(a em(b em(c d) e) f) g*'],
    ['***a *b* c*** *d **e** f*', 'em(strong(a em(b) c)) em(d strong(e) f)'],
    // One run closes a match and opens the next: what it gave each way is counted apart.
    ['*a***b**', 'em(a)strong(b)'],
    ['**a***b*', 'strong(a)em(b)'],
  ])('%s', (input, shape) => {
    expect(paragraphShape(input)).toBe(shape);
  });

  it('binds looser than every strong-break construct', () => {
    expect(paragraphShape('*a ~~b*~~ c*')).toBe('em(a strikethrough(b*) c)');
    expect(paragraphShape('*a <https://x.y/*> b*')).toBe('em(a autolink() b)');
  });

  it('leaves escaped delimiters literal', () => {
    expect(paragraphShape('\\*a\\*')).toBe('*a*');
    expect(paragraphShape('*a\\*')).toBe('*a*');
  });

  it('keeps the text between nested nodes as written', () => {
    // Literal pieces between nested matches are not re-parsed: the escape stays as source.
    expect(paragraphShape('*a \\& **b** c*')).toBe('em(a \\& strong(b) c)');
  });

  it('nests a chain deeper than the inline cap only up to it, the rest as written', () => {
    const shape = paragraphShape('*a **a '.repeat(60) + 'b' + ' a** a*'.repeat(60));
    expect(shape.match(/em\(/g)).toHaveLength(51);
    expect(shape.match(/strong\(/g)).toHaveLength(50);
    expect(shape).toContain('em(a ' + '**a *a '.repeat(9) + '**a b' + ' a** a*'.repeat(9) + ' a** a)');
  });
});

describe('delimiter run test', () => {
  it.each([
    ['*a', 0, '*', true, false],
    ['a*', 1, '*', false, true],
    ['a*b', 1, '*', true, true],
    ['a_b', 1, '_', false, false],
    ['(_a', 1, '_', true, false],
    ['a_)', 1, '_', false, true],
    // Form feed and other Unicode spaces are not flanking white space.
    ['\f*a', 1, '*', true, true],
  ])('%j at %i', (text, index, char, canOpen, canClose) => {
    expect(delimiterRun(text, index, char)).toMatchObject({ canOpen, canClose });
  });

  it('gives nothing for an escaped or foreign character', () => {
    expect(delimiterRun('\\*a', 1, '*')).toBeNull();
    expect(delimiterRun('a', 0, '*')).toBeNull();
  });

  it('counts P categories only as punctuation', () => {
    expect(isPunctuation('(')).toBe(true);
    expect(isPunctuation('\u3001')).toBe(true);
    expect(isPunctuation('$')).toBe(false);
    expect(isPunctuation('~')).toBe(false);
    expect(isPunctuation('\ud83d')).toBe(false);
  });
});
