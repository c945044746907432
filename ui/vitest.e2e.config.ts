import { defineConfig } from 'vitest/config';

// Drives the built page in headless Chromium; run after `npm run build`.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
