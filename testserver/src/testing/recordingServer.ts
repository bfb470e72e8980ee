// A platform server for the suites that check what it publishes: every event is recorded, then
// delivered as usual.
import { startPlatformServer, type PlatformServer } from '../server';

export interface Published {
  userId: string;
  event: string;
  payload: Record<string, unknown>;
}

export async function startRecordingServer(): Promise<{
  server: PlatformServer;
  published: Published[];
}> {
  const server = await startPlatformServer();
  const published: Published[] = [];
  const forward = server.world.publish;
  server.world.publish = (userId, event, payload) => {
    published.push({ userId, event, payload });
    forward(userId, event, payload);
  };
  return { server, published };
}
