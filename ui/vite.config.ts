import { fileURLToPath } from 'node:url';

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
    // Every asset ships as a file of the page. Inlined, a small one (a KaTeX
    // font) would become a data: address, which the page's content security
    // policy refuses: it loads only from the page's own origin.
    assetsInlineLimit: 0,
  },
  resolve: {
    alias: {
      // The Markdown parser decodes character references through this
      // package, whose browser build asks a DOM element to do it; the
      // rendering worker has no DOM, so every build takes the table-driven one.
      'decode-named-character-reference': fileURLToPath(
        new URL('./node_modules/decode-named-character-reference/index.js', import.meta.url),
      ),
    },
  },
  // The rendering worker is a module worker: an ordinary script file of the
  // page, allowed by the policy's 'self', with no blob: or inline code.
  worker: { format: 'es' },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    // Files run side by side, one per core: on a small or busy machine the
    // tests that render whole documents in jsdom take several times their
    // usual second, and the default 5 s cut passing tests short.
    testTimeout: 20000,
  },
});
