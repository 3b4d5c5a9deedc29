import { describe, expect, it } from 'vitest';
import { IndexStack } from './index-stack';

describe('IndexStack', () => {
  it.each([1, 64, 65, 1000])('gives back %i indexes in reverse order across growth', (count) => {
    const stack = new IndexStack();
    for (let i = 0; i < count; i++) stack.push(i * 3);
    expect(stack.size).toBe(count);
    expect(stack.at(count - 1)).toBe((count - 1) * 3);
    const popped: number[] = [];
    while (stack.size > 0) popped.push(stack.pop());
    expect(popped).toEqual(Array.from({ length: count }, (_, i) => (count - 1 - i) * 3));
  });

  it('keeps the entries below a truncation for the caller that shares it', () => {
    const stack = new IndexStack();
    [5, 7].forEach((i) => stack.push(i));
    const base = stack.size;
    for (let i = 0; i < 100; i++) stack.push(i);
    stack.truncate(base);
    expect([stack.pop(), stack.pop()]).toEqual([7, 5]);
  });
});
