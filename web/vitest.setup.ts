// Every web test runs with its console captured: each level is a silent spy, so a test asserts a
// log line with expect(console.warn).toHaveBeenCalledWith(…). What a failing test wrote is printed
// after it. Spies, these included, are restored before each test (restoreMocks).
import { beforeEach, vi } from 'vitest';

const LEVELS = ['debug', 'info', 'log', 'warn', 'error'] as const;
type Level = (typeof LEVELS)[number];
const write = Object.fromEntries(LEVELS.map((level) => [level, console[level].bind(console)]));

function captureConsole(): [Level, unknown[]][] {
  const written: [Level, unknown[]][] = [];
  for (const level of LEVELS) {
    vi.spyOn(console, level).mockImplementation((...args) => void written.push([level, args]));
  }
  return written;
}

// Also before the first test, for what a file's beforeAll writes.
captureConsole();

beforeEach(({ onTestFailed }) => {
  const written = captureConsole();
  onTestFailed(() => {
    for (const [level, args] of written) write[level]?.(...args);
  });
});
