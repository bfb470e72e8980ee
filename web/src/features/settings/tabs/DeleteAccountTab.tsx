// The Delete Account tab.
import { DeleteAccount } from '../security/DeleteAccount';

export default function DeleteAccountTab() {
  return <DeleteAccount />;
}
