// The OAuth2 Apps tab; empty until OAuth2 applications are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function OAuth2Tab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`The OAuth2 applications you created and the tokens you gave to apps.`} />;
}
