// Builds the server store test page into dist-servers-probe/ for the browser suites and the
// benchmark.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/features/servers/testing/serversProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-servers-probe'),
    emptyOutDir: true,
  },
});
