// The Language tab; empty until language packs are built.
import { useLingui } from '@lingui/react/macro';
import { EmptyTab } from './EmptyTab';

export default function LanguageTab() {
  const { t } = useLingui();
  return <EmptyTab holds={t`The language of the app and translations made by the community.`} />;
}
