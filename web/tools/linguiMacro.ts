// Compiles Lingui's macros (t, Trans, plural, …) with Babel before the React plug-in sees the file;
// plugin-react 6 no longer runs Babel itself, and only files that import a macro pay for it.
import { transformAsync, types as t, type PluginObj } from '@babel/core';
import linguiMacro from '@lingui/babel-plugin-lingui-macro';
import { compileMessageOrThrow } from '@lingui/message-utils/compileMessage';
import type { Plugin } from 'vite';

const MACRO_IMPORT = /from\s+['"]@lingui\/(core|react)\/macro['"]/;

// The macro marks every message descriptor it writes with this leading comment.
const DESCRIPTOR_MARK = 'i18n';

function isDescriptor(node: t.ObjectExpression): boolean {
  return node.leadingComments?.some((comment) => comment.value === DESCRIPTOR_MARK) ?? false;
}

function isKey(property: t.ObjectProperty, name: string): boolean {
  return t.isIdentifier(property.key, { name }) || t.isStringLiteral(property.key, { value: name });
}

// As a compiled catalog stores a text: through JSON, so unset fields (a plural's offset) are left out.
function catalogForm(text: string): unknown {
  return JSON.parse(JSON.stringify(compileMessageOrThrow(text)));
}

/**
 * English is the source language: each descriptor keeps its English text, compiled the way the
 * catalogs are, next to its id. English then needs no catalog, and a chunk carries only the texts
 * it shows; other locales still look the id up in their own catalog.
 */
function compiledSourceTexts(): PluginObj {
  return {
    name: 'vornel:compiled-source-texts',
    visitor: {
      Program: {
        // The macro rewrites the whole file on entering the program, so its descriptors exist here.
        exit(program) {
          program.traverse({
            ObjectExpression(path) {
              if (!isDescriptor(path.node)) return;
              for (const property of path.node.properties) {
                if (!t.isObjectProperty(property) || !isKey(property, 'message')) continue;
                if (!t.isStringLiteral(property.value)) continue;
                property.value = t.valueToNode(catalogForm(property.value.value));
              }
            },
          });
        },
      },
    },
  };
}

export function linguiMacroPlugin(): Plugin {
  return {
    name: 'vornel:lingui-macro',
    enforce: 'pre',
    async transform(code, id) {
      const file = id.split('?')[0]!;
      if (!/\.[jt]sx?$/.test(file) || file.includes('/node_modules/')) return null;
      if (!MACRO_IMPORT.test(code)) return null;
      const result = await transformAsync(code, {
        filename: file,
        babelrc: false,
        configFile: false,
        sourceMaps: true,
        parserOpts: { plugins: ['typescript', 'jsx'] },
        plugins: [[linguiMacro, { stripMessageField: false }], compiledSourceTexts],
      });
      return result?.code ? { code: result.code, map: result.map } : null;
    },
  };
}
