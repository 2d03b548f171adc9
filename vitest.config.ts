import { defineConfig } from 'vitest/config';

// Screen tests (*.test.tsx) run in jsdom; logic tests (*.test.ts) run in Node,
// which starts in a fraction of jsdom's time (a logic test that needs a DOM
// says so with `// @vitest-environment jsdom` at its top); engine and store
// integration tests (*.int.test.ts) run in Node and drive build/kavra-host.
//
// A screen test renders the whole screen in jsdom and types key by key, so on
// a loaded two-core machine one can take several seconds of CPU without
// anything being wrong; the limits leave room for that while still ending a
// test that hangs.
export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: 'unit',
          include: ['web/**/*.test.tsx'],
          environment: 'jsdom',
          setupFiles: ['web/test-setup.ts'],
          testTimeout: 20_000,
          hookTimeout: 20_000,
        },
      },
      {
        test: {
          name: 'logic',
          include: ['web/**/*.test.ts'],
          exclude: ['web/**/*.int.test.ts', 'node_modules/**'],
          environment: 'node',
          setupFiles: ['web/test-setup-logic.ts'],
          testTimeout: 20_000,
          hookTimeout: 20_000,
        },
      },
      {
        test: {
          name: 'integration',
          include: ['web/**/*.int.test.ts', 'native/tests/**/*.int.test.ts'],
          environment: 'node',
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
    ],
  },
});
