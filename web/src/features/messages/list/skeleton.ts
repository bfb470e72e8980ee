// Placeholder rows drawn from a seed, so each sentinel shows the same shapes on every render.
export interface SkeletonShape {
  nameWidth: number;
  lines: number[];
  media: { width: number; height: number } | null;
}

const MODULUS = 2147483647;

function generator(seed: number): () => number {
  let x = seed % MODULUS;
  return () => {
    x = (x * 16807) % MODULUS;
    return x / MODULUS;
  };
}

const between = (fraction: number, low: number, high: number) => low + Math.floor(fraction * (high - low + 1));

/** Row `row` of a sentinel: the top one offsets its seeds by 100, the bottom one by 200. */
export function skeletonShape(row: number, offset: number): SkeletonShape {
  const next = generator(row + offset + 1);
  const nameWidth = between(next(), 60, 139);
  const lines = Array.from({ length: between(next(), 1, 3) }, () => between(next(), 40, 94));
  const media = next() < 0.2 ? { width: between(next(), 140, 339), height: between(next(), 80, 199) } : null;
  return { nameWidth, lines, media };
}
