import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['ui/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    environment: 'node',
    pool: 'threads',
    // A hang guard, not a speed limit: the randomised tests take a minute on a loaded machine.
    testTimeout: 180000,
  },
});
