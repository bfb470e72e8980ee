// The Sessions tab.
import { Sessions } from '../security/Sessions';

export default function SessionsTab() {
  return <Sessions />;
}
