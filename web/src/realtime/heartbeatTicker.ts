// The heartbeat clock that runs inside the dedicated worker, where a hidden page's timer throttling
// does not reach it.

export type TickerCommand = { type: 'start'; intervalMs: number } | { type: 'stop' };

const MAX_JITTER_MS = 1500;
const MAX_JITTER_SHARE = 0.05;

/** Extra wait drawn once per start: up to 1.5 s and never above 5 % of the interval. */
export function heartbeatJitter(intervalMs: number, random: () => number = Math.random): number {
  return Math.floor(random() * Math.min(MAX_JITTER_MS, intervalMs * MAX_JITTER_SHARE));
}

/** Answers each command; "start" beats at once and then every interval + jitter. */
export function createHeartbeatTicker(
  postBeat: () => void,
  random: () => number = Math.random,
): (command: TickerCommand) => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  return (command) => {
    if (command.type === 'stop') {
      stop();
      return;
    }
    stop();
    postBeat();
    timer = setInterval(postBeat, command.intervalMs + heartbeatJitter(command.intervalMs, random));
  };
}
