import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLogger, redact } from './logger';

function nested(levels: number): Record<string, unknown> {
  let value: Record<string, unknown> = { leaf: true };
  for (let i = 0; i < levels; i++) value = { child: value };
  return value;
}

function at(value: unknown, depth: number): unknown {
  let current = value;
  for (let i = 0; i < depth; i++) current = (current as Record<string, unknown>).child;
  return current;
}

describe('redact', () => {
  it.each([
    ['Authorization: Bearer eyJhbGciOi.eyJzdWIi.sig-_~+/==', 'Authorization: Bearer [REDACTED]'],
    ['ws://host/socket?jwt=abc.def.ghi&x=1', 'ws://host/socket?jwt=[REDACTED]&x=1'],
    ['JWT=abc and Jwt=def', 'jwt=[REDACTED] and jwt=[REDACTED]'],
    ['two: Bearer a Bearer b', 'two: Bearer [REDACTED] Bearer [REDACTED]'],
    ['no token here: bearer-less text', 'no token here: bearer-less text'],
    ['wss://media/rtc?access_token=abc.def&auto=1', 'wss://media/rtc?access_token=[REDACTED]&auto=1'],
    ['wss://media/rtc?x=1&token=abc', 'wss://media/rtc?x=1&token=[REDACTED]'],
    ['media token eyJhbGciOiJIUzI1NiJ9.eyJ2aWRlbyI6e319.c2ln rejected', 'media token [REDACTED] rejected'],
    ['a word like eyJust.not is left alone', 'a word like eyJust.not is left alone'],
    ['scan otpauth://totp/Vornel:a%40b?secret=JBSWY3DP now', 'scan otpauth://[REDACTED] now'],
    ['used 0A1B2C3D-4E5F6A7B', 'used [REDACTED]'],
  ])('masks tokens in text: %s', (text, printed) => {
    expect(redact(text)).toBe(printed);
  });

  it.each([
    [
      { accessToken: 'a', refreshToken: 'r', user: 'x' },
      { accessToken: '[REDACTED]', refreshToken: '[REDACTED]', user: 'x' },
    ],
    [
      { Password: 1, sessionId: 2, pinned: 3, monkey: 4, OTP: 5, cookieJar: 6, name: 'n' },
      {
        Password: '[REDACTED]',
        sessionId: '[REDACTED]',
        pinned: '[REDACTED]',
        monkey: '[REDACTED]',
        OTP: '[REDACTED]',
        cookieJar: '[REDACTED]',
        name: 'n',
      },
    ],
    [
      [{ jwt: 'j' }, 'Bearer abc', 7],
      [{ jwt: '[REDACTED]' }, 'Bearer [REDACTED]', 7],
    ],
    [{ headers: { note: 'sent Bearer abc.def' } }, { headers: { note: 'sent Bearer [REDACTED]' } }],
    [
      { callId: 'c1', token: 'media', endpoint: 'wss://m', payload: { jwt: 'j', selfMute: true } },
      { callId: 'c1', token: '[REDACTED]', endpoint: 'wss://m', payload: { jwt: '[REDACTED]', selfMute: true } },
    ],
    [
      { uri: 'otpauth://x', recoveryCodes: ['A'], code: '123456', body: { a: 1 }, security: 's' },
      { uri: '[REDACTED]', recoveryCodes: '[REDACTED]', code: '[REDACTED]', body: '[REDACTED]', security: 's' },
    ],
    [
      { when: new Date('2026-01-02T03:04:05Z'), bad: new Date('x'), re: /a+b/g },
      { when: '2026-01-02T03:04:05.000Z', bad: 'Invalid Date', re: 'a+b' },
    ],
  ])('copies objects with sensitive keys masked: %j', (value, printed) => {
    expect(redact(value)).toEqual(printed);
  });

  it('turns an error into its name and message without the stack', () => {
    const error = new TypeError('failed with Bearer abc');
    expect(redact({ error })).toEqual({
      error: {
        name: 'TypeError',
        message: 'failed with Bearer [REDACTED]',
        stack: '[Stack trace hidden in production]',
      },
    });
  });

  it('stops beyond depth 10 and marks values seen before', () => {
    const printed = redact(nested(12));
    expect(at(printed, 10)).toEqual({ child: '[Max depth exceeded]' });
    const loop: Record<string, unknown> = { name: 'loop' };
    loop.self = loop;
    const shared = { a: 1 };
    expect(redact({ loop, one: shared, two: shared })).toEqual({
      loop: { name: 'loop', self: '[Circular Reference]' },
      one: { a: 1 },
      two: '[Circular Reference]',
    });
  });

  it('leaves its input untouched and other values as they are', () => {
    const input = { token: 't', list: ['Bearer x'] };
    redact(input);
    expect(input).toEqual({ token: 't', list: ['Bearer x'] });
    expect([42, true, null, undefined].map(redact)).toEqual([42, true, null, undefined]);
  });
});

describe('createLogger', () => {
  const levels = ['log', 'error', 'warn', 'debug', 'info'] as const;
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date('2026-12-21T05:00:00.000Z') });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function printedLevels(switches: { enabled: boolean; verbose: boolean }) {
    const logger = createLogger('apiFetch', switches);
    for (const level of levels) logger[level]('hello');
    for (const quiet of ['time', 'timeEnd', 'group', 'groupEnd', 'table'] as const)
      logger[quiet]('x');
    return levels.filter((level) => vi.mocked(console[level]).mock.calls.length > 0);
  }

  it.each([
    [{ enabled: false, verbose: false }, ['error']],
    [{ enabled: true, verbose: false }, ['log', 'error', 'warn', 'info']],
    [{ enabled: true, verbose: true }, ['log', 'error', 'warn', 'debug', 'info']],
    [{ enabled: false, verbose: true }, ['error', 'debug']],
  ])('switches %j print %j', (switches, printed) => {
    expect(printedLevels(switches)).toEqual(printed);
  });

  it('opens each line with the time and the namespace and redacts the values', () => {
    const logger = createLogger('AuthActions', { enabled: false, verbose: false });
    logger.error('refresh failed', { refreshToken: 'r' }, 3);
    expect(console.error).toHaveBeenCalledWith(
      '[2026-12-21T05:00:00.000Z] [AuthActions]',
      'refresh failed',
      { refreshToken: '[REDACTED]' },
      3,
    );
    expect(logger).toMatchObject({ namespace: 'AuthActions', enabled: false, verbose: false });
  });
});
