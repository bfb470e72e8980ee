// Builds the gateway test page into dist-gateway-probe/ for the browser and shell suites and the
// benchmark.
import { resolve } from 'node:path';
import { lingui } from '@lingui/vite-plugin';
import { defineConfig } from 'vite';
import { linguiMacroPlugin } from './tools/linguiMacro';

const root = import.meta.dirname;

export default defineConfig({
  // The processors' dialog texts are Lingui messages.
  plugins: [linguiMacroPlugin(), lingui()],
  root: resolve(root, 'src/realtime/testing/gatewayProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-gateway-probe'),
    emptyOutDir: true,
  },
});
