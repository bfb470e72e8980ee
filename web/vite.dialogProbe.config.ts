// Builds the dialog and toast test page into dist-dialog-probe/ for the browser suites.
import { resolve } from 'node:path';
import { lingui } from '@lingui/vite-plugin';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { linguiMacroPlugin } from './tools/linguiMacro';

const root = import.meta.dirname;

export default defineConfig({
  plugins: [linguiMacroPlugin(), react(), lingui()],
  root: resolve(root, 'src/app/testing/dialogProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-dialog-probe'),
    emptyOutDir: true,
  },
});
