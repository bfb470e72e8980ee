// Chromium counts itself offline (navigator.onLine false, so the client shows "No internet
// connection" and holds its sends) when no interface but loopback is up, as in the private network
// namespace the suites run in. There, a veth pair with an address and no route gives it a network
// to see; nothing is sent over it. Anywhere else (another interface exists, or not root) nothing
// is touched.
import { execFileSync } from 'node:child_process';

const PAIR = ['vornel-e2e0', 'vornel-e2e1'] as const;

function ip(...args: string[]): string {
  return execFileSync('ip', args, { encoding: 'utf8' });
}

function onlyLoopback(): boolean {
  const names = ip('-o', 'link', 'show')
    .split('\n')
    .map((line) => line.split(':')[1]?.trim().split('@')[0])
    .filter((name): name is string => Boolean(name));
  return names.length > 0 && names.every((name) => name === 'lo');
}

export default function seeANetwork(): (() => void) | undefined {
  if (process.getuid?.() !== 0 || !onlyLoopback()) return undefined;
  ip('link', 'add', PAIR[0], 'type', 'veth', 'peer', 'name', PAIR[1]);
  ip('link', 'set', PAIR[0], 'up');
  ip('link', 'set', PAIR[1], 'up');
  // 198.18.0.0/15 is set aside for tests of network devices; without a route it reaches nothing.
  ip('addr', 'add', '198.18.0.1/30', 'dev', PAIR[0]);
  return () => {
    ip('link', 'del', PAIR[0]);
  };
}
