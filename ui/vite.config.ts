import { defineConfig } from 'vitest/config';

export default defineConfig({
  // JSX through esbuild's automatic runtime; no framework plug-in needed.
  esbuild: { jsx: 'automatic' },
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2021',
    // One style sheet for the whole page.
    cssCodeSplit: false,
    chunkSizeWarningLimit: 4096,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
