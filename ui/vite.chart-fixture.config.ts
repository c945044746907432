import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The chart alone on a page, for browser tests and benchmarks; never part of the product build.
export default defineConfig({
  plugins: [react()],
  root: fileURLToPath(new URL('./chart/fixture/', import.meta.url)),
  base: './',
  publicDir: false,
  build: { emptyOutDir: true, sourcemap: false, modulePreload: false, chunkSizeWarningLimit: 2048 },
});
