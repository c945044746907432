import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  test: {
    environment: 'jsdom',
    setupFiles: ['common/testing/jsdomAnimationEvent.ts'],
    include: ['{src,common,shell,dashboard,chart,settings,styles,scripts}/**/*.test.{ts,tsx}'],
  },
});
