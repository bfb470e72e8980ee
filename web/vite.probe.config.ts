// Builds the apiFetch test page into dist-probe/ for the browser suites and the benchmark.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/lib/testing/apiProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-probe'),
    emptyOutDir: true,
  },
});
