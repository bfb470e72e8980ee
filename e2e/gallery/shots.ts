// What a gallery pass leaves for the index: next to each shot "<name>.png" a "<name>.json" with
// this record. Any pass (this Chromium one, the shell under Xvfb) writes the same pair under
// build/gallery/<pass>/, and gallery/index.mjs lists every pair it finds.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Mode } from '../lib/gallery';

export const GALLERY_DIR = resolve(import.meta.dirname, '../../build/gallery');

export const VIEWPORTS = [
  { name: 'desktop', width: 1280, height: 800 },
  { name: 'phone', width: 390, height: 844 },
] as const;

export const MODES: readonly Mode[] = ['dark', 'light'];

export interface ShotRecord {
  pass: string;
  page: string;
  /** The page's place in the page list, which orders the index. */
  order: number;
  title: string;
  mode: Mode;
  viewport: string;
  width: number;
  height: number;
  file: string;
}

/** The shot's file path; also writes its record. */
export function shotPath(record: Omit<ShotRecord, 'file'>): string {
  const dir = join(GALLERY_DIR, record.pass);
  mkdirSync(dir, { recursive: true });
  const name = `${record.page}--${record.mode}--${record.width}x${record.height}`;
  writeFileSync(join(dir, `${name}.json`), JSON.stringify({ ...record, file: `${record.pass}/${name}.png` }, null, 2));
  return join(dir, `${name}.png`);
}
