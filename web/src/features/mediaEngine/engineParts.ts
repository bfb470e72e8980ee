// The engine's plumbing, shared by every module: the event bus, the tracker of what must be let go
// at disposal, and the category logger.
import { redact } from '../../lib/logger';

type Handler = (payload: unknown) => void;

export class EventBus {
  private handlers = new Map<string, Set<Handler>>();

  constructor(private readonly logger: EngineLogger) {}

  on(name: string, handler: Handler): () => void {
    let set = this.handlers.get(name);
    if (!set) {
      set = new Set();
      this.handlers.set(name, set);
    }
    set.add(handler);
    return () => set.delete(handler);
  }

  once(name: string, handler: Handler): () => void {
    const off = this.on(name, (payload) => {
      off();
      handler(payload);
    });
    return off;
  }

  emit(name: string, payload?: unknown): void {
    for (const handler of [...(this.handlers.get(name) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        this.logger.error('EventBus', `Error in handler for "${name}":`, { error });
      }
    }
  }

  clear(): void {
    this.handlers.clear();
  }
}

/** Streams, timers, listeners and abort controllers, all let go by dispose(). */
export class ResourceTracker {
  private streams = new Set<MediaStream>();
  private timers = new Set<ReturnType<typeof setTimeout>>();
  private intervals = new Set<ReturnType<typeof setInterval>>();
  private listeners = new Set<() => void>();
  private controllers = new Set<AbortController>();

  stream(stream: MediaStream): MediaStream {
    this.streams.add(stream);
    return stream;
  }

  release(stream: MediaStream): void {
    for (const track of stream.getTracks()) track.stop();
    this.streams.delete(stream);
  }

  timeout(fn: () => void, ms: number): ReturnType<typeof setTimeout> {
    const handle = setTimeout(() => {
      this.timers.delete(handle);
      fn();
    }, ms);
    this.timers.add(handle);
    return handle;
  }

  interval(fn: () => void, ms: number): ReturnType<typeof setInterval> {
    const handle = setInterval(fn, ms);
    this.intervals.add(handle);
    return handle;
  }

  clearInterval(handle: ReturnType<typeof setInterval> | null): void {
    if (handle === null) return;
    clearInterval(handle);
    this.intervals.delete(handle);
  }

  listen(target: EventTarget, type: string, fn: EventListener): () => void {
    target.addEventListener(type, fn);
    const off = () => {
      target.removeEventListener(type, fn);
      this.listeners.delete(off);
    };
    this.listeners.add(off);
    return off;
  }

  controller(): AbortController {
    const controller = new AbortController();
    this.controllers.add(controller);
    return controller;
  }

  done(controller: AbortController): void {
    this.controllers.delete(controller);
  }

  dispose(): void {
    for (const stream of this.streams) for (const track of stream.getTracks()) track.stop();
    for (const handle of this.timers) clearTimeout(handle);
    for (const handle of this.intervals) clearInterval(handle);
    for (const off of [...this.listeners]) off();
    for (const controller of this.controllers) controller.abort();
    this.streams.clear();
    this.timers.clear();
    this.intervals.clear();
    this.controllers.clear();
  }
}

export type Level = 'debug' | 'info' | 'warn' | 'error';
const LEVELS: Record<Level, number> = { debug: 0, info: 1, warn: 2, error: 3 };
const THRESHOLD = LEVELS.info;
const KEEP = 500;
const DEBUG_KEY = 'vornel-debug';

export interface LogEntry {
  ts: number;
  cat: string;
  lvl: Level;
  msg: string;
  [field: string]: unknown;
}

function printedCategories(): Set<string> {
  try {
    const raw = localStorage.getItem(DEBUG_KEY) ?? '';
    return new Set(raw.split(',').map((part) => part.trim()).filter(Boolean));
  } catch {
    return new Set();
  }
}

/**
 * Keeps the last 500 entries and prints the categories named in "vornel-debug". Every message and
 * field passes the page's redaction first, so a media token or an address carrying it is never
 * kept or printed.
 */
export class EngineLogger {
  readonly entries: LogEntry[] = [];
  private printed = printedCategories();

  debug(cat: string, msg: string, extra?: Record<string, unknown>): void {
    this.log('debug', cat, msg, extra);
  }
  info(cat: string, msg: string, extra?: Record<string, unknown>): void {
    this.log('info', cat, msg, extra);
  }
  warn(cat: string, msg: string, extra?: Record<string, unknown>): void {
    this.log('warn', cat, msg, extra);
  }
  error(cat: string, msg: string, extra?: Record<string, unknown>): void {
    this.log('error', cat, msg, extra);
  }

  private log(lvl: Level, cat: string, msg: string, extra: Record<string, unknown> = {}): void {
    if (LEVELS[lvl] < THRESHOLD) return;
    const fields = redact(extra) as Record<string, unknown>;
    const entry: LogEntry = { ...fields, ts: Date.now(), cat, lvl, msg: redact(msg) as string };
    this.entries.push(entry);
    if (this.entries.length > KEEP) this.entries.splice(0, this.entries.length - KEEP);
    if (!this.printed.has(cat)) return;
    const line = `[${cat}] ${entry.msg}`;
    const args = Object.keys(fields).length > 0 ? [line, fields] : [line];
    if (lvl === 'error') console.error(...args);
    else if (lvl === 'warn') console.warn(...args);
    else console.log(...args);
  }
}
