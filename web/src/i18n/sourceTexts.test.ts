// English has no catalog at run time: every text brings its compiled English form from the build.
// This holds the whole source, as the build compiles it, to the English catalog that extraction
// keeps: the same ids, and for each the same compiled text.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseAsync, traverse, types as t } from '@babel/core';
import { describe, expect, it } from 'vitest';
import { linguiMacroPlugin } from '../../tools/linguiMacro';
import { messages as englishCatalog } from '../locales/en/messages.po';

const SRC = join(import.meta.dirname, '..');
// The files extraction reads (lingui.config.ts).
const EXTRACTED = /\.tsx?$/;
const LEFT_OUT = /(\.test\.|(^|\/)testing\/|\.d\.ts$)/;

type Transform = (code: string, id: string) => Promise<{ code: string } | null>;

function literal(node: t.Node): unknown {
  if (t.isStringLiteral(node) || t.isNumericLiteral(node)) return node.value;
  if (t.isArrayExpression(node)) return node.elements.map((element) => literal(element!));
  if (t.isObjectExpression(node)) {
    return Object.fromEntries(
      node.properties.map((property) => {
        if (!t.isObjectProperty(property)) throw new Error('not a literal');
        const key = property.key;
        const name = t.isIdentifier(key) ? key.name : t.isStringLiteral(key) || t.isNumericLiteral(key) ? key.value : '';
        return [String(name), literal(property.value)];
      }),
    );
  }
  throw new Error(`not a literal: ${node.type}`);
}

function property(node: t.ObjectExpression, name: string): t.Node | undefined {
  const found = node.properties.find(
    (candidate) => t.isObjectProperty(candidate) && t.isIdentifier(candidate.key, { name }),
  );
  return found && t.isObjectProperty(found) ? found.value : undefined;
}

async function compiledTexts(): Promise<Map<string, unknown[]>> {
  const transform = linguiMacroPlugin().transform as Transform;
  const texts = new Map<string, unknown[]>();
  const files = readdirSync(SRC, { recursive: true, encoding: 'utf8' })
    .filter((file) => EXTRACTED.test(file) && !LEFT_OUT.test(file))
    .map((file) => join(SRC, file));
  for (const file of files) {
    const result = await transform(readFileSync(file, 'utf8'), file);
    if (!result) continue;
    const ast = await parseAsync(result.code, {
      filename: file,
      babelrc: false,
      configFile: false,
      parserOpts: { plugins: ['typescript', 'jsx'] },
    });
    traverse(ast!, {
      ObjectExpression({ node }) {
        if (!node.leadingComments?.some((comment) => comment.value === 'i18n')) return;
        const id = property(node, 'id');
        const message = property(node, 'message');
        if (!t.isStringLiteral(id)) throw new Error(`${file}: a text without a plain id`);
        texts.set(id.value, [...(texts.get(id.value) ?? []), message && literal(message)]);
      },
    });
  }
  return texts;
}

describe('texts in the code', () => {
  it('carry, for every id of the English catalog, the compiled text the catalog holds', async () => {
    const texts = await compiledTexts();
    expect([...texts.keys()].sort()).toEqual(Object.keys(englishCatalog).sort());
    const differing = [...texts].filter(([id, forms]) =>
      forms.some((form) => JSON.stringify(form) !== JSON.stringify(englishCatalog[id])),
    );
    expect(differing).toEqual([]);
  }, 60_000);
});
