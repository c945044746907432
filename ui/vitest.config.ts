import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  test: {
    environment: 'jsdom',
    include: ['{src,shell,dashboard,chart,settings,scripts}/**/*.test.{ts,tsx}'],
  },
});
