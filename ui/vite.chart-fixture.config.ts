import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The chart alone on a page, for browser tests and benchmarks; never part of the product build.
// Always React's production build, also when built from a test run (NODE_ENV=test).
export default defineConfig({
  plugins: [react()],
  define: { 'process.env.NODE_ENV': JSON.stringify('production') },
  root: fileURLToPath(new URL('./chart/fixture/', import.meta.url)),
  base: './',
  publicDir: false,
  build: { emptyOutDir: true, sourcemap: false, modulePreload: false, chunkSizeWarningLimit: 2048 },
});
