// Builds the authentication test page into dist-auth-probe/ for the browser suites.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import { linguiMacroPlugin } from './tools/linguiMacro';

const root = import.meta.dirname;

export default defineConfig({
  // The shared boot joins the client's dialogs, whose texts are Lingui macros.
  plugins: [linguiMacroPlugin()],
  root: resolve(root, 'src/lib/testing/authProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-auth-probe'),
    emptyOutDir: true,
  },
});
