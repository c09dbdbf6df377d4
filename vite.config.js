import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';
import { manuals } from './vite-manuals.js';

export default defineConfig({
  plugins: [tailwindcss(), svelte(), manuals()],
  // The page loads its files relative to itself (./assets/...), wherever it is served from.
  base: './',
  server: { port: 5180, strictPort: true },
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 2000 },
  test: {
    include: ['src/**/*.test.js'],
    environment: 'node',
    // Module reloads under a busy machine (the whole suite runs in parallel) can take seconds.
    testTimeout: 30000,
  },
});
