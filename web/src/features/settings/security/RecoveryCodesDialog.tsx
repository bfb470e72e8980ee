// The new recovery codes, shown once: copied, downloaded, then forgotten when the dialog closes.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { Button } from '../../../components/Button';
import { toast } from '../../../components/Toast';
import { RECOVERY_FILE_NAME, recoveryCodesFile } from './codes';
import { Modal } from './Modal';

function download(codes: readonly string[]): void {
  const url = URL.createObjectURL(new Blob([recoveryCodesFile(codes, new Date())], { type: 'text/plain' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = RECOVERY_FILE_NAME;
  link.click();
  URL.revokeObjectURL(url);
}

export function RecoveryCodesDialog({ codes, onDone }: { codes: readonly string[]; onDone: () => void }) {
  const { t } = useLingui();
  const [saved, setSaved] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(codes.join('\n'));
      toast.success(t`Recovery codes copied to clipboard`);
    } catch {
      toast.error(t`Couldn't copy — select and copy them manually`);
    }
  };
  return (
    <Modal title={t`Save your recovery codes`} subtitle={t`Shown only once`} className="vn-security-codes-dialog">
      <p>
        {t`Each code works once. Store them somewhere safe — if you lose your authenticator, these are the only way back into your account.`}
      </p>
      <ul className="vn-security-codes" aria-label={t`Recovery codes`}>
        {codes.map((code) => (
          <li key={code}>
            <code>{code}</code>
          </li>
        ))}
      </ul>
      <div className="vn-security-row">
        <Button onClick={() => void copy()}>{t`Copy all`}</Button>
        <Button onClick={() => download(codes)}>{t`Download .txt`}</Button>
      </div>
      <label className="vn-security-check">
        <input type="checkbox" checked={saved} onChange={(event) => setSaved(event.target.checked)} />
        {t`I've saved these codes somewhere safe.`}
      </label>
      <div className="vn-security-actions">
        <Button variant="primary" disabled={!saved} onClick={onDone}>
          {t`Done`}
        </Button>
      </div>
    </Modal>
  );
}
