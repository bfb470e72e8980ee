// Serves a folder on a free loopback port in a process of its own and prints its address, so a
// benchmark that blocks its own thread while it watches a window does not hold the pages back.
//   testserver/node_modules/.bin/tsx bench/serve.mts <folder>
import { startStaticServer } from '../testserver/src/staticServer';

const server = await startStaticServer(process.argv[2]!);
console.log(server.url);
process.on('SIGTERM', () => void server.close().then(() => process.exit(0)));
