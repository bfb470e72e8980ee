// CI check: the catalogs must already hold exactly what extraction would write. Runs the extractor,
// compares, and puts the files back as they were, so the check never edits the tree.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(import.meta.dirname, '..');
const locales = join(root, 'src', 'locales');
const files = readdirSync(locales).map((locale) => join(locales, locale, 'messages.po'));
const before = new Map(files.map((file) => [file, readFileSync(file, 'utf8')]));

execFileSync(join(root, 'node_modules', '.bin', 'lingui'), ['extract', '--clean'], { cwd: root, stdio: 'ignore' });

const stale = files.filter((file) => readFileSync(file, 'utf8') !== before.get(file));
for (const [file, text] of before) writeFileSync(file, text);
if (stale.length > 0) {
  console.error(`Catalogs out of date (run "npm run i18n:extract" in web/):\n  ${stale.join('\n  ')}`);
  process.exit(1);
}
console.log(`Catalogs current: ${files.length} locales`);
