// Writes build/gallery/index.html: every shot that a pass left (a .png with its .json record),
// one section per page, in the order of the page list the passes used, then by pass, mode, size.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const dir = resolve(import.meta.dirname, '../../build/gallery');

function records(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return records(path);
    return entry.name.endsWith('.json') ? [JSON.parse(readFileSync(path, 'utf8'))] : [];
  });
}

const escape = (text) =>
  String(text).replace(/[&<>"']/g, (char) => `&#${char.charCodeAt(0)};`);

const shots = records(dir);
const pages = [...new Map([...shots].sort((a, b) => a.order - b.order).map((shot) => [shot.page, shot.title])).entries()];
const order = (shot) => `${shot.pass} ${shot.mode} ${String(10000 - shot.width).padStart(5, '0')}`;

const sections = pages.map(([page, title]) => {
  const figures = shots
    .filter((shot) => shot.page === page)
    .sort((a, b) => order(a).localeCompare(order(b)))
    .map(
      (shot) => `<figure><a href="${escape(shot.file)}"><img src="${escape(shot.file)}" alt="${escape(
        `${title}, ${shot.pass}, ${shot.mode}, ${shot.width}×${shot.height}`,
      )}" loading="lazy" style="width:${shot.width > 800 ? 480 : 180}px"></a><figcaption>${escape(shot.pass)} · ${escape(
        shot.mode,
      )} · ${shot.width}×${shot.height}</figcaption></figure>`,
    )
    .join('\n');
  return `<section id="${escape(page)}"><h2>${escape(title)}</h2><div class="row">${figures}</div></section>`;
});

const html = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Vornel gallery</title>
<style>
body{margin:24px;background:#202024;color:#eee;font:14px/1.4 system-ui,sans-serif}
a{color:#8ecbff} .row{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
figure{margin:0} img{display:block;border:1px solid #444} figcaption{color:#aaa;font-size:12px;margin-top:4px}
nav{columns:3;margin-bottom:24px}
</style></head><body>
<h1>Vornel gallery: ${shots.length} shots of ${pages.length} pages</h1>
<nav>${pages.map(([page, title]) => `<div><a href="#${escape(page)}">${escape(title)}</a></div>`).join('')}</nav>
${sections.join('\n')}
</body></html>
`;
writeFileSync(join(dir, 'index.html'), html);
console.log(`build/gallery/index.html: ${shots.length} shots of ${pages.length} pages`);
