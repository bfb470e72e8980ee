// Builds the message buffer test page into dist-messages-probe/ for the browser suites and the
// benchmark.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/features/messages/testing/messagesProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-messages-probe'),
    emptyOutDir: true,
  },
});
