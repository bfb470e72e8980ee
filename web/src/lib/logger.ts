// One named logger per module. Every logged value passes redact() first, so credentials never reach
// the console, whatever a caller hands in.
import { config } from './config';

const TOKEN = '[A-Za-z0-9\\-._~+/]+=*';
const BEARER = new RegExp(`Bearer ${TOKEN}`, 'g');
const JWT_PARAM = new RegExp(`jwt=${TOKEN}`, 'gi');
const TOKEN_PARAM = new RegExp(`([?&](?:access_)?token=)${TOKEN}`, 'gi');
// A signed token standing alone (an access or a media token inside an error text or an address).
const BARE_JWT = /\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g;
const SENSITIVE_KEY_PARTS = [
  'password',
  'token',
  'jwt',
  'secret',
  'key',
  'authorization',
  'cookie',
  'session',
  'credit',
  'ssn',
  'pin',
  'cvv',
  'otp',
];
/** Keys whose whole name marks a secret: the second factor's answers and codes, request bodies. */
const SENSITIVE_KEYS = new Set(['uri', 'code', 'codes', 'recoverycodes', 'backupcodes', 'body']);
// A provisioning address carries the second factor's shared secret; a backup code is a password.
const OTPAUTH = /otpauth:\/\/\S*/gi;
const BACKUP_CODE = /\b[0-9A-F]{8}-[0-9A-F]{8}\b/g;
const MAX_DEPTH = 10;

function redactText(text: string): string {
  return text
    .replace(BEARER, 'Bearer [REDACTED]')
    .replace(JWT_PARAM, 'jwt=[REDACTED]')
    .replace(TOKEN_PARAM, '$1[REDACTED]')
    .replace(BARE_JWT, '[REDACTED]')
    .replace(OTPAUTH, 'otpauth://[REDACTED]')
    .replace(BACKUP_CODE, '[REDACTED]');
}

function isSensitiveKey(key: string): boolean {
  const lower = key.toLowerCase();
  return SENSITIVE_KEYS.has(lower) || SENSITIVE_KEY_PARTS.some((part) => lower.includes(part));
}

function isoText(date: Date): string {
  return Number.isNaN(date.getTime()) ? 'Invalid Date' : date.toISOString();
}

function walk(value: object, depth: number, seen: WeakSet<object>): unknown {
  if (depth > MAX_DEPTH) return '[Max depth exceeded]';
  if (seen.has(value)) return '[Circular Reference]';
  seen.add(value);
  if (value instanceof Error) {
    return {
      name: value.name,
      message: redactText(value.message),
      stack: '[Stack trace hidden in production]',
    };
  }
  if (value instanceof Date) return isoText(value);
  if (value instanceof RegExp) return value.source;
  const copyOf = (item: unknown): unknown => {
    if (typeof item === 'string') return redactText(item);
    if (typeof item === 'object' && item !== null) return walk(item, depth + 1, seen);
    return item;
  };
  if (Array.isArray(value)) return value.map(copyOf);
  const copy: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(value)) {
    copy[key] = isSensitiveKey(key) ? '[REDACTED]' : copyOf(item);
  }
  return copy;
}

/** The printable form of a value with credentials masked. */
export function redact(value: unknown): unknown {
  if (typeof value === 'string') return redactText(value);
  if (typeof value === 'object' && value !== null) return walk(value, 0, new WeakSet());
  return value;
}

type Level = 'log' | 'error' | 'warn' | 'debug' | 'info';
type LogMethod = (...values: unknown[]) => void;

export interface LoggerSwitches {
  enabled: boolean;
  verbose: boolean;
}

export interface Logger extends LoggerSwitches {
  readonly namespace: string;
  log: LogMethod;
  error: LogMethod;
  warn: LogMethod;
  debug: LogMethod;
  info: LogMethod;
  time: LogMethod;
  timeEnd: LogMethod;
  group: LogMethod;
  groupEnd: LogMethod;
  table: LogMethod;
}

function prints(level: Level, switches: LoggerSwitches): boolean {
  if (level === 'error') return true;
  if (level === 'debug') return switches.verbose;
  return switches.enabled;
}

const silent: LogMethod = () => {};

/** A logger named after its module; the switches are the build's unless a test passes its own. */
export function createLogger(namespace: string, switches: LoggerSwitches = config.logging): Logger {
  const { enabled, verbose } = switches;
  const line =
    (level: Level): LogMethod =>
    (...values) => {
      if (!prints(level, { enabled, verbose })) return;
      console[level](`[${new Date().toISOString()}] [${namespace}]`, ...values.map(redact));
    };
  return Object.freeze({
    namespace,
    enabled,
    verbose,
    log: line('log'),
    error: line('error'),
    warn: line('warn'),
    debug: line('debug'),
    info: line('info'),
    time: silent,
    timeEnd: silent,
    group: silent,
    groupEnd: silent,
    table: silent,
  });
}
