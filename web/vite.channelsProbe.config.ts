// Builds the channel and member store test page into dist-channels-probe/ for the browser suites and the
// benchmark.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/features/servers/testing/channelsProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-channels-probe'),
    emptyOutDir: true,
  },
});
