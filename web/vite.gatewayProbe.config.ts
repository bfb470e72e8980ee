// Builds the gateway test page into dist-gateway-probe/ for the browser and shell suites and the
// benchmark.
import { resolve } from 'node:path';
import { defineConfig } from 'vite';

const root = import.meta.dirname;

export default defineConfig({
  root: resolve(root, 'src/realtime/testing/gatewayProbe'),
  base: '/',
  build: {
    outDir: resolve(root, 'dist-gateway-probe'),
    emptyOutDir: true,
  },
});
