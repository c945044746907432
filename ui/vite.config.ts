import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The host embeds exactly index.html, one script, one style sheet and the three font files, and the
// page's content security policy forbids inline scripts: nothing may be inlined or added.
export default defineConfig({
  plugins: [react()],
  publicDir: false,
  build: {
    // A build for another system writes elsewhere, so that it never races a build writing dist.
    outDir: process.env.QUARROW_UI_DIST ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    sourcemap: false,
    modulePreload: false,
  },
});
