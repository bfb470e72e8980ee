// Builds the test pages (src/probes) into dist-probe/ for the browser and shell suites and the
// benchmarks: the gateway page at the root, the others under their names (/api/, /auth/, …, /timeline/).
import { resolve } from 'node:path';
import { lingui } from '@lingui/vite-plugin';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';
import { linguiMacroPlugin } from './tools/linguiMacro.ts';

const root = resolve(import.meta.dirname, 'src/probes');
const pages = ['api', 'auth', 'servers', 'channels', 'messages', 'dialog', 'calls', 'markdown', 'timeline', 'composer', 'list', 'channellist', 'notify', 'dock'];

export default defineConfig({
  // The store pages join the client's dialogs, whose texts are Lingui messages.
  plugins: [linguiMacroPlugin(), react(), lingui()],
  root,
  base: '/',
  build: {
    outDir: resolve(import.meta.dirname, 'dist-probe'),
    emptyOutDir: true,
    rolldownOptions: {
      input: {
        gateway: resolve(root, 'index.html'),
        ...Object.fromEntries(pages.map((page) => [page, resolve(root, page, 'index.html')])),
      },
    },
  },
});
