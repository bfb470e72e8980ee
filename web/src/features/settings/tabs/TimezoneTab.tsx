// The Timezone tab.
import { TimeFormat } from '../security/TimeFormat';

export default function TimezoneTab() {
  return <TimeFormat />;
}
