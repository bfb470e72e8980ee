// Client nonces of optimistic records: the time in ms, "_", then 9 random base-36 characters.
// The server echoes the nonce on the realtime event, which is how a store recognises its own change.

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';
// Largest multiple of 36 below 256: bytes above it are drawn again so every digit is equally likely.
const UNBIASED_LIMIT = 252;

function randomBase36(length: number): string {
  let out = '';
  const bytes = new Uint8Array(length * 2);
  while (out.length < length) {
    crypto.getRandomValues(bytes);
    for (const byte of bytes) {
      if (byte < UNBIASED_LIMIT && out.length < length) out += BASE36[byte % 36];
    }
  }
  return out;
}

export function makeNonce(now: number = Date.now()): string {
  return `${now}_${randomBase36(9)}`;
}

/**
 * The nonces of one store's requests in flight: added before the request is sent, consumed by the
 * realtime echo that carries it, removed when the request settles.
 */
export class PendingNonces {
  readonly #nonces = new Set<string>();

  add(nonce: string): void {
    this.#nonces.add(nonce);
  }

  has(nonce: string | null | undefined): boolean {
    return typeof nonce === 'string' && this.#nonces.has(nonce);
  }

  /** True when the nonce was pending; it is pending no more afterwards. */
  consume(nonce: string | null | undefined): boolean {
    return typeof nonce === 'string' && this.#nonces.delete(nonce);
  }

  remove(nonce: string): void {
    this.#nonces.delete(nonce);
  }

  clear(): void {
    this.#nonces.clear();
  }
}
