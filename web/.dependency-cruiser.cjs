// The layers of the web client, checked by scripts/test: lib/ (no feature knowledge) <- realtime/
// (no feature) <- features/ <- app/. A feature reaches another only through its index.ts, and no
// two folders depend on each other. Tests are left out: they may reach past an index to set a
// store up.
const TESTS = '(\\.test\\.tsx?|/testKit\\.ts|TestKit\\.ts)$';

module.exports = {
  forbidden: [
    {
      name: 'feature-imports-app',
      comment: 'A feature never imports app/: calls up go through the port in lib/.',
      severity: 'error',
      from: { path: '^src/features/' },
      to: { path: '^src/app/' },
    },
    {
      name: 'lib-imports-above',
      comment: 'lib/ knows no feature, nor the gateway or the application above it.',
      severity: 'error',
      from: { path: '^src/lib/' },
      to: { path: '^src/(features|realtime|app)/' },
    },
    {
      name: 'realtime-imports-feature',
      comment: 'realtime/ imports no feature and not the application: stores hand it their processors.',
      severity: 'error',
      from: { path: '^src/realtime/' },
      to: { path: '^src/(features|app)/' },
    },
    {
      name: 'feature-past-index',
      comment: 'A feature imports another only through its index.ts.',
      severity: 'error',
      from: { path: '^src/features/([^/]+)/' },
      to: {
        path: '^src/features/[^/]+/',
        pathNot: ['^src/features/$1/', '^src/features/[^/]+/index\\.tsx?$'],
      },
    },
    {
      name: 'folder-cycle',
      comment: 'No two folders depend on each other, however indirectly.',
      severity: 'error',
      scope: 'folder',
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    includeOnly: '^src/',
    exclude: { path: [TESTS, '\\.(css|po|html|svg|png)$'] },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: {
      extensions: ['.ts', '.tsx', '.js', '.mjs'],
    },
    cache: false,
  },
};
