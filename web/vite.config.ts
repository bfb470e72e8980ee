import { resolve } from 'node:path';
import { lingui } from '@lingui/vite-plugin';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { linguiMacroPlugin } from './tools/linguiMacro.ts';

const root = import.meta.dirname;

export default defineConfig({
  plugins: [linguiMacroPlugin(), react(), lingui()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    rolldownOptions: {
      // Keys are only chunk names; each page keeps its source path under dist/.
      input: {
        main: resolve(root, 'index.html'),
        overlay: resolve(root, 'src/overlay/overlay.html'),
      },
      // One character outside Latin-1 makes the engine keep a whole script's source as UTF-16,
      // twice its size in memory; escaped, every chunk stays one byte per character.
      output: { charset: 'ascii' },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['vitest.setup.ts'],
    restoreMocks: true,
  },
});
