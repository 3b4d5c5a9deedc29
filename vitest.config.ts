import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['ui/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    environment: 'node',
    pool: 'threads',
    // A hang guard, not a speed limit: the randomised tests take a minute on a loaded machine.
    testTimeout: 180000,
    // The page loads the code highlighter and the preview renderer after its first frame; the suites
    // render with them loaded. The DOM emulation announces selection changes later, as browsers do.
    setupFiles: [
      'ui/preview/testing/load-highlighter.ts',
      'tests/unit/load-renderer.ts',
      'tests/unit/selection-change.ts',
    ],
    // The unit tests run as a build that names image services; the shipped build names none.
    env: {
      VITE_DREVA_MATH_API_HOST: 'https://math.image-service.invalid',
      VITE_DREVA_MERMAID_API_HOST: 'https://mermaid.image-service.invalid',
      VITE_DREVA_ECHARTS_API_HOST: 'https://echarts.image-service.invalid',
    },
  },
});
