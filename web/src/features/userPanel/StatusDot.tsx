// The dot of one of the four statuses; "invisible" wears the offline colour.
import type { OwnStatus } from './status';

export function StatusDot({ status, label }: { status: OwnStatus; label?: string }) {
  return (
    <span
      className={`vn-panel-dot is-${status === 'invisible' ? 'offline' : status}`}
      role={label ? 'img' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
    />
  );
}
