// Draws the app mark (a bold "V" on a dark rounded square) and writes it as RGBA PNGs.
// Run with `npm run icons`; the PNGs under public/images are committed.
import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';

const SQUARE = [0x26, 0x26, 0x29];
const MARK = [0xff, 0xc9, 0x28];
const SUBSAMPLES = 4;
const OUT_DIR = resolve(import.meta.dirname, '../public/images');

// Shapes live in a unit square so every size draws the same mark.
const CORNER_RADIUS = 0.22;
const V_SHAPE = [
  [0.2, 0.24],
  [0.36, 0.24],
  [0.5, 0.6],
  [0.64, 0.24],
  [0.8, 0.24],
  [0.57, 0.78],
  [0.43, 0.78],
];

function inRoundedSquare(x, y) {
  const dx = Math.max(CORNER_RADIUS - x, 0, x - (1 - CORNER_RADIUS));
  const dy = Math.max(CORNER_RADIUS - y, 0, y - (1 - CORNER_RADIUS));
  return dx * dx + dy * dy <= CORNER_RADIUS * CORNER_RADIUS;
}

function inPolygon(points, x, y) {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// Supersampling gives anti-aliased edges without a rasteriser library.
function pixel(size, px, py) {
  let square = 0;
  let mark = 0;
  for (let sy = 0; sy < SUBSAMPLES; sy++) {
    for (let sx = 0; sx < SUBSAMPLES; sx++) {
      const x = (px + (sx + 0.5) / SUBSAMPLES) / size;
      const y = (py + (sy + 0.5) / SUBSAMPLES) / size;
      if (!inRoundedSquare(x, y)) continue;
      square++;
      if (inPolygon(V_SHAPE, x, y)) mark++;
    }
  }
  if (square === 0) return [0, 0, 0, 0];
  const t = mark / square;
  const rgb = SQUARE.map((c, i) => Math.round(c + (MARK[i] - c) * t));
  return [...rgb, Math.round((255 * square) / SUBSAMPLES ** 2)];
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function encodePng(size) {
  const stride = size * 4 + 1;
  const raw = Buffer.alloc(stride * size);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) raw.set(pixel(size, x, y), y * stride + 1 + x * 4);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA, no interlace
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The logo shows at up to 288 CSS px, so 576 keeps it sharp on 2x screens.
for (const [name, size] of [
  ['logo.png', 576],
  ['icon.png', 256],
]) {
  writeFileSync(resolve(OUT_DIR, name), encodePng(size));
  console.log(`[icons] wrote ${name} (${size}x${size})`);
}
