// The Voice & Video tab.
import { AudioVideoSettings } from '../audioVideo/AudioVideoSettings';

export default function AudioVideoTab() {
  return <AudioVideoSettings />;
}
