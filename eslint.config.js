import js from '@eslint/js';
import tseslint from 'typescript-eslint';

// The preview reaches the engine only through its entry (its test helpers aside).
const engineEntryOnly = {
  regex: '(^|/)markdown/(?!testing/)',
  message: 'The preview reaches the engine only through ui/markdown/index.ts.',
};

export default tseslint.config(
  {
    ignores: [
      'dist/**',
      'build/**',
      'build-asan/**',
      'node_modules/**',
      'test-output/**',
      '**/*.generated.ts',
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: {
      globals: {
        console: 'readonly',
        process: 'readonly',
        window: 'readonly',
        document: 'readonly',
        URL: 'readonly',
        setTimeout: 'readonly',
        clearTimeout: 'readonly',
      },
    },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      '@typescript-eslint/no-explicit-any': 'off',
      'no-control-regex': 'off',
    },
  },
  {
    // The dialect registers its rows with the engine; the engine never reaches back.
    files: ['ui/markdown/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '(^|/)dialect(/|$)',
              message: 'The engine does not import the dialect (see ui/dialect/tables.ts).',
            },
          ],
        },
      ],
    },
  },
  {
    // The preview keeps the mount: what an edit means comes from the engine, through its entry.
    files: ['ui/preview/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            engineEntryOnly,
            {
              regex: '(^|/)dialect(/|$)',
              message: 'The preview does not import the dialect; the engine hands it what it needs.',
            },
          ],
        },
      ],
    },
  },
  {
    // Tests build the preview with the whole dialect.
    files: ['ui/preview/**/*.test.ts', 'ui/preview/testing/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [engineEntryOnly],
        },
      ],
    },
  },
);
