// One preference: its title, a line saying what it does, and its switch.
import { useId } from 'react';

export function PrefRow({ title, description, checked, onChange, busy = false }: {
  title: string;
  description: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  busy?: boolean;
}) {
  const titleId = useId();
  const descriptionId = useId();
  return (
    <div className="vn-pref-row">
      <div className="vn-pref-text">
        <h3 id={titleId}>{title}</h3>
        <p id={descriptionId}>{description}</p>
      </div>
      <button
        type="button"
        role="switch"
        className="vn-switch"
        aria-checked={checked}
        aria-labelledby={titleId}
        aria-describedby={descriptionId}
        aria-busy={busy || undefined}
        disabled={busy}
        onClick={() => onChange(!checked)}
      >
        <span className="vn-switch-thumb" />
      </button>
    </div>
  );
}
