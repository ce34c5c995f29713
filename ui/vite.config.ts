import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';

// Relative asset URLs: the shell serves the built page from its own origin and browser mode from a
// sub-path, so nothing may assume the site root.
export default defineConfig({
  base: './',
  plugins: [svelte()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    chunkSizeWarningLimit: 1500,
  },
  worker: { format: 'es' },
  // Runes in .svelte.ts modules only run their effects in the client build, and `svelte` must
  // resolve to its browser entry for flushSync to work under Vitest.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    include: ['src/**/*.test.ts'],
    environment: './test/client-env.ts',
    restoreMocks: true,
    // Components are PascalCase files; `*.svelte.ts` rune modules are lower-case and stay real.
    alias: [{ find: /^.*\/[A-Z][A-Za-z]*\.svelte$/, replacement: fileURLToPath(new URL('./test/component-stub.ts', import.meta.url)) }],
  },
});
