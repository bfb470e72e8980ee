// A tab whose content is not part of the client yet: what it will hold.
import { useLingui } from '@lingui/react/macro';

export function EmptyTab({ holds }: { holds: string }) {
  const { t } = useLingui();
  return (
    <div className="vn-settings-empty" role="note">
      <p>{holds}</p>
      <p className="vn-settings-empty-note">{t`This tab is not part of this version of Vornel yet.`}</p>
    </div>
  );
}
