// The Timezone tab: how times are drawn everywhere; a choice applies to what is drawn next.
import { useLingui } from '@lingui/react/macro';
import { useId, useState } from 'react';
import { getTimeFormat, setTimeFormat, type TimeFormat as Format } from '../../../lib/dateUtils';
import './security.css';

export function TimeFormat() {
  const { t } = useLingui();
  const id = useId();
  const [format, setFormat] = useState<Format>(getTimeFormat);
  const choose = (next: Format) => {
    setTimeFormat(next);
    setFormat(next);
  };
  const example =
    format === '12h' ? t`Example: 2:30 PM` : format === '24h' ? t`Example: 14:30` : t`Uses your browser's locale setting`;
  return (
    <div className="vn-security">
      <section className="vn-security-box">
        <h3>
          <label htmlFor={id}>{t`Time Format`}</label>
        </h3>
        <p>{t`Choose how timestamps are displayed throughout the app`}</p>
        <select id={id} className="vn-security-select" value={format} onChange={(event) => choose(event.target.value as Format)}>
          <option value="auto">{t`Auto (Browser)`}</option>
          <option value="12h">{t`12 Hour`}</option>
          <option value="24h">{t`24 Hour`}</option>
        </select>
        <p className="vn-security-note">{example}</p>
      </section>
    </div>
  );
}
