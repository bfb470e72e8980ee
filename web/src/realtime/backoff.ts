// Exponential back-off with proportional jitter for reconnect waits.

export interface BackoffOptions {
  minDelay?: number;
  maxDelay?: number;
  factor?: number;
  jitter?: boolean;
  jitterFactor?: number;
  maxAttempts?: number;
  random?: () => number;
}

export class Backoff {
  readonly minDelay: number;
  readonly maxDelay: number;
  readonly factor: number;
  readonly jitter: boolean;
  readonly jitterFactor: number;
  readonly maxAttempts: number;
  private readonly random: () => number;
  private attemptCount = 0;

  constructor(options: BackoffOptions = {}) {
    this.minDelay = options.minDelay ?? 1000;
    this.maxDelay = options.maxDelay ?? 10_000;
    this.factor = options.factor ?? 2;
    this.jitter = options.jitter ?? true;
    this.jitterFactor = options.jitterFactor ?? 0.25;
    this.maxAttempts = options.maxAttempts ?? Infinity;
    this.random = options.random ?? Math.random;
  }

  /** Counts one attempt and answers the wait before it, in ms. */
  next(): number {
    this.attemptCount += 1;
    const base = Math.min(this.minDelay * this.factor ** (this.attemptCount - 1), this.maxDelay);
    const spread = this.jitter ? base * this.jitterFactor * (this.random() * 2 - 1) : 0;
    return Math.max(0, Math.round(base + spread));
  }

  reset(): void {
    this.attemptCount = 0;
  }

  isExhausted(): boolean {
    return this.attemptCount >= this.maxAttempts;
  }

  attempts(): number {
    return this.attemptCount;
  }
}
