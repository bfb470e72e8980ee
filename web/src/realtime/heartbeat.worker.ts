// Dedicated worker of the gateway's heartbeat: posts {type "beat"} on its own clock.
import { createHeartbeatTicker, type TickerCommand } from './heartbeatTicker';

const handle = createHeartbeatTicker(() => self.postMessage({ type: 'beat' }));

self.addEventListener('message', (event: MessageEvent<TickerCommand>) => handle(event.data));
