// Builds the channel and member store test page into dist-channels-probe/ for the browser suites and the
// benchmark.
import { resolve } from 'node:path';
import { lingui } from '@lingui/vite-plugin';
import { defineConfig } from 'vite';
import { linguiMacroPlugin } from './tools/linguiMacro';

const root = import.meta.dirname;

export default defineConfig({
  // The shared boot joins the stores and the client's dialogs, whose texts are Lingui messages.
  plugins: [linguiMacroPlugin(), lingui()],
  root: resolve(root, 'src/features/servers/testing/channelsProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-channels-probe'),
    emptyOutDir: true,
  },
});
