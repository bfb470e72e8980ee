// Test pages reach the local platform server of their run: "?api=" replaces the built REST base,
// "?rt=" the realtime address, since that server's port is only known at run time.
import { API_BACKEND } from '../lib/api/endpoints';
import { socketService as callSignalling } from '../realtime/callSignalling';
import { socketService } from '../realtime/socketService';

export function pointAtTestServer(): void {
  const params = new URLSearchParams(location.search);
  const base = params.get('api');
  if (base) {
    const send = window.fetch.bind(window);
    window.fetch = (input, init) =>
      send(
        typeof input === 'string' && input.startsWith(API_BACKEND)
          ? base + input.slice(API_BACKEND.length)
          : input,
        init,
      );
  }
  const address = params.get('rt');
  if (address) {
    socketService.serverUrl = address;
    callSignalling.defaultUrl = address;
  }
}
