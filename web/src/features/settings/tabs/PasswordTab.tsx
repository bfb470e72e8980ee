// The Password & Security tab.
import { PasswordSecurity } from '../security/PasswordSecurity';

export default function PasswordTab() {
  return <PasswordSecurity />;
}
