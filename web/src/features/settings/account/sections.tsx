// The My Account form's composite fields: birthday, profile colours, profile effect, social links.
import { useLingui } from '@lingui/react/macro';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../../components/Button';
import { FileChooser } from './FileChooser';
import { PLATFORM_IDS, usePlatformLabels } from './platforms';
import { birthdayParts, LIMITS, profileColor, withBirthdayPart, type SocialLink } from './rules';

const pad = (value: number) => String(value).padStart(2, '0');

export function BirthdayField({ value, onChange }: { value: string; onChange: (birthday: string) => void }) {
  const { t } = useLingui();
  const parts = birthdayParts(value);
  const months = Array.from({ length: 12 }, (_, index) =>
    new Date(Date.UTC(2000, index, 1)).toLocaleString('en-US', { month: 'long', timeZone: 'UTC' }),
  );
  const thisYear = new Date().getFullYear();
  const change = (part: 'year' | 'month' | 'day') => (event: React.ChangeEvent<HTMLSelectElement>) =>
    onChange(withBirthdayPart(value, part, event.target.value));
  return (
    <fieldset className="vn-account-group">
      <legend>{t`Birthday`}</legend>
      <div className="vn-account-row">
        <select aria-label={t`Month`} value={parts.month} onChange={change('month')}>
          <option value="">{t`Month`}</option>
          {months.map((month, index) => (
            <option key={month} value={pad(index + 1)}>
              {month}
            </option>
          ))}
        </select>
        <select aria-label={t`Day`} value={parts.day} onChange={change('day')}>
          <option value="">{t`Day`}</option>
          {Array.from({ length: 31 }, (_, index) => (
            <option key={index} value={pad(index + 1)}>
              {index + 1}
            </option>
          ))}
        </select>
        <select aria-label={t`Year (optional)`} value={parts.year} onChange={change('year')}>
          <option value="">{t`Year (optional)`}</option>
          {Array.from({ length: 100 }, (_, index) => thisYear - index).map((year) => (
            <option key={year} value={String(year)}>
              {year}
            </option>
          ))}
        </select>
        {value !== '' && (
          <Button size="sm" onClick={() => onChange('')}>
            {t`Clear`}
          </Button>
        )}
      </div>
    </fieldset>
  );
}

const COMMIT_MS = 300;

/** A colour picker that hands on its value 300 ms after the last movement, or when it loses focus. */
function ColorPicker({ label, value, fallback, onCommit }: {
  label: string;
  value: string;
  fallback: string;
  onCommit: (color: string) => void;
}) {
  const [shown, setShown] = useState(value);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => setShown(value), [value]);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const commit = (color: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (color !== value) onCommit(color);
  };
  const swatch = profileColor(shown);
  return (
    <label className="vn-account-color">
      <span className="vn-account-swatch" style={{ background: swatch ?? 'var(--theme-bg-elevated)' }} aria-hidden="true" />
      <span>{label}</span>
      <input
        type="color"
        value={swatch ?? fallback}
        onChange={(event) => {
          const color = event.target.value;
          setShown(color);
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(() => commit(color), COMMIT_MS);
        }}
        onBlur={() => {
          if (timer.current) commit(shown);
        }}
      />
    </label>
  );
}

export function ProfileThemeField({ primary, accent, onChange }: {
  primary: string;
  accent: string;
  onChange: (colors: { primaryColor?: string; secondaryColor?: string }) => void;
}) {
  const { t } = useLingui();
  return (
    <fieldset className="vn-account-group">
      <legend>{t`Profile Theme`}</legend>
      <div className="vn-account-row">
        <ColorPicker label={t`Primary`} value={primary} fallback="#FFC928" onCommit={(color) => onChange({ primaryColor: color })} />
        <ColorPicker label={t`Accent`} value={accent} fallback="#1a1a1c" onCommit={(color) => onChange({ secondaryColor: color })} />
        {(primary !== '' || accent !== '') && (
          <Button size="sm" onClick={() => onChange({ primaryColor: '', secondaryColor: '' })}>
            {t`Reset Theme`}
          </Button>
        )}
      </div>
    </fieldset>
  );
}

export function ProfileEffectField({ hasEffect, opacity, onPick, onRemove, onOpacity }: {
  hasEffect: boolean;
  opacity: number;
  onPick: (file: File) => void;
  onRemove: () => void;
  onOpacity: (value: number) => void;
}) {
  const { t } = useLingui();
  const input = useRef<HTMLInputElement>(null);
  return (
    <fieldset className="vn-account-group">
      <legend>{t`Profile Effect`}</legend>
      <div className="vn-account-row">
        <Button size="sm" onClick={() => input.current?.click()}>
          {t`Change Effect`}
        </Button>
        <FileChooser ref={input} accept="image/gif" testId="effect-input" onFile={onPick} />
        {hasEffect && (
          <Button size="sm" variant="danger" onClick={onRemove}>
            {t`Remove`}
          </Button>
        )}
      </div>
      {hasEffect && (
        <label className="vn-account-opacity">
          <span>{t`Opacity`}</span>
          <input type="range" min={0} max={100} value={opacity} onChange={(event) => onOpacity(Number(event.target.value))} />
          <span>{opacity}%</span>
        </label>
      )}
      <p className="vn-account-hint">{t`GIF only, max 5MB.`}</p>
    </fieldset>
  );
}

export function SocialLinksField({ links, onChange }: { links: readonly SocialLink[]; onChange: (links: SocialLink[]) => void }) {
  const { t } = useLingui();
  const labels = usePlatformLabels();
  const edit = (index: number, change: Partial<SocialLink>) =>
    onChange(links.map((link, at) => (at === index ? { ...link, ...change } : link)));
  return (
    <fieldset className="vn-account-group">
      <legend>{t`Social Links`}</legend>
      {links.map((link, index) => (
        <div key={index} className="vn-account-row vn-account-link">
          <select aria-label={t`Platform`} value={link.platform} onChange={(event) => edit(index, { platform: event.target.value })}>
            {PLATFORM_IDS.map((id) => (
              <option key={id} value={id}>
                {labels[id]}
              </option>
            ))}
          </select>
          <input
            type="url"
            aria-label={t`Address`}
            placeholder="https://"
            value={link.url}
            onChange={(event) => edit(index, { url: event.target.value })}
          />
          <input
            aria-label={t`Display name`}
            placeholder={t`Display name`}
            value={link.displayName}
            onChange={(event) => edit(index, { displayName: event.target.value })}
          />
          <button
            type="button"
            className="vn-account-remove"
            aria-label={t`Remove link`}
            onClick={() => onChange(links.filter((_, at) => at !== index))}
          >
            ✕
          </button>
        </div>
      ))}
      <div className="vn-account-row">
        {links.length < LIMITS.socialLinks && (
          <Button size="sm" onClick={() => onChange([...links, { platform: 'custom', url: '', displayName: '' }])}>
            {t`+ Add Link`}
          </Button>
        )}
        <span className="vn-account-hint">
          {links.length}
          {t`/10 links`}
        </span>
      </div>
    </fieldset>
  );
}
