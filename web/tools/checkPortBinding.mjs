// Only the composition root and the test pages' two boots bind what lower layers leave open: the
// ports (`definePort` values, bound with `.set`) and the older register…/bind… entries. Import
// rules cannot see a call, so this reads each module's syntax: which imported names are ports, and
// where they are set or registered. Tests and their helpers (testing/ folders) bind their own
// stand-ins and are not checked; the test pages are, under src/probes.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';

const root = resolve(import.meta.dirname, '..');
const src = join(root, 'src');
const ALLOWED = new Set(['src/app/composition.ts', 'src/probes/boot.ts', 'src/probes/bootBelowStores.ts']);
const TEST = /(\.test\.tsx?$|[/]testKit\.ts$|TestKit\.ts$|[/]testing[/])/;
const BINDER = /^(register|bind)[A-Z]\w*$/;
const EXTENSIONS = ['.ts', '.tsx', '/index.ts', '/index.tsx'];

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts') ? [path] : [];
  });
}

const parsed = new Map(
  sourceFiles(src).map((file) => [
    file,
    ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true),
  ]),
);

function resolveImport(from, specifier) {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, ...EXTENSIONS.map((ext) => base + ext)]) {
    if (parsed.has(candidate)) return candidate;
  }
  return null;
}

/** `export const name = definePort(...)`: the names each module exports as ports. */
function portsDefinedIn(source) {
  const names = new Set();
  for (const statement of source.statements) {
    if (!ts.isVariableStatement(statement)) continue;
    const exported = statement.modifiers?.some((m) => m.kind === ts.SyntaxKind.ExportKeyword);
    if (!exported) continue;
    for (const declaration of statement.declarationList.declarations) {
      const init = declaration.initializer;
      if (
        ts.isIdentifier(declaration.name) &&
        init &&
        ts.isCallExpression(init) &&
        ts.isIdentifier(init.expression) &&
        init.expression.text === 'definePort'
      ) {
        names.add(declaration.name.text);
      }
    }
  }
  return names;
}

/** Follows `export { x } from './y'` and `export * from './y'` one module at a time. */
function isPort(file, name, seen = new Set()) {
  const key = `${file}#${name}`;
  if (seen.has(key)) return false;
  seen.add(key);
  const source = parsed.get(file);
  if (!source) return false;
  if (portsDefinedIn(source).has(name)) return true;
  for (const statement of source.statements) {
    if (!ts.isExportDeclaration(statement) || !statement.moduleSpecifier) continue;
    const target = resolveImport(file, statement.moduleSpecifier.text);
    if (!target) continue;
    const clause = statement.exportClause;
    if (!clause) {
      if (isPort(target, name, seen)) return true;
    } else if (ts.isNamedExports(clause)) {
      for (const element of clause.elements) {
        if (element.name.text === name) {
          return isPort(target, (element.propertyName ?? element.name).text, seen);
        }
      }
    }
  }
  return false;
}

/** Local name -> what it is: a port, or a register…/bind… entry. */
function bindersImportedBy(file, source) {
  const found = new Map();
  for (const statement of source.statements) {
    if (!ts.isImportDeclaration(statement) || statement.importClause?.isTypeOnly) continue;
    const bindings = statement.importClause?.namedBindings;
    if (!bindings || !ts.isNamedImports(bindings)) continue;
    const target = resolveImport(file, statement.moduleSpecifier.text);
    for (const element of bindings.elements) {
      if (element.isTypeOnly) continue;
      const imported = (element.propertyName ?? element.name).text;
      if (target && isPort(target, imported)) found.set(element.name.text, 'port');
      else if (BINDER.test(imported)) found.set(element.name.text, 'entry');
    }
  }
  return found;
}

function bindingsIn(file, source) {
  const binders = bindersImportedBy(file, source);
  for (const name of portsDefinedIn(source)) binders.set(name, 'port');
  const calls = [];
  const visit = (node) => {
    if (ts.isCallExpression(node)) {
      const callee = node.expression;
      const portSet =
        ts.isPropertyAccessExpression(callee) &&
        callee.name.text === 'set' &&
        ts.isIdentifier(callee.expression) &&
        binders.get(callee.expression.text) === 'port';
      const entry = ts.isIdentifier(callee) && binders.get(callee.text) === 'entry';
      if (portSet || entry) {
        const { line } = source.getLineAndCharacterOfPosition(node.getStart());
        calls.push(`${line + 1}: ${callee.getText(source)}`);
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return calls;
}

const violations = [];
for (const [file, source] of parsed) {
  const path = relative(root, file).split('\\').join('/');
  if (ALLOWED.has(path) || TEST.test(path)) continue;
  for (const call of bindingsIn(file, source)) violations.push(`${path}:${call}`);
}

if (violations.length > 0) {
  console.error('Only src/app/composition.ts and the test pages\' boots (src/probes/boot.ts, bootBelowStores.ts) bind ports and entries:');
  for (const line of violations) console.error(`  ${line}`);
  process.exit(1);
}
console.log(`port binding: ${parsed.size} modules, bound only by the composition root`);
