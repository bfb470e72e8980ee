// Builds the authentication test page into dist-auth-probe/ for the browser suites.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/lib/testing/authProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-auth-probe'),
    emptyOutDir: true,
  },
});
