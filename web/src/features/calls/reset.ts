// The call store's reset on a change of user: calls, requests in flight and both machines.
import { forgetCallRequests, resetDeviceState } from './actions';
import { resetCallCollections } from './state';
import { VoiceConnectionManager } from './voiceConnection';

export function resetCallStore(): void {
  void resetDeviceState();
  forgetCallRequests();
  resetCallCollections();
  VoiceConnectionManager.reset();
}
