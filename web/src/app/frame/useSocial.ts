// The social stores as the frame reads them, through the frame's port.
import { useSyncExternalStore } from 'react';
import { framePorts, type SocialView } from '../../features/frame';

export function useSocial(): SocialView {
  const social = framePorts.get().social;
  return useSyncExternalStore(social.subscribe, social.view);
}
