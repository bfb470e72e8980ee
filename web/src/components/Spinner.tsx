// Progress without a known end: a spinner, and skeleton rows where content will appear.
import './Spinner.css';

export function Spinner({ size = 'md', label }: { size?: 'sm' | 'md' | 'lg'; label?: string }) {
  return (
    <span
      className={`vn-spinner vn-spinner-${size}`}
      role={label ? 'status' : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
    />
  );
}

export function SkeletonRows({ rows = 3, avatar = false }: { rows?: number; avatar?: boolean }) {
  return (
    <div className="vn-skeleton" aria-hidden="true">
      {Array.from({ length: rows }, (_, index) => (
        <div key={index} className="vn-skeleton-row">
          {avatar && <span className="vn-skeleton-avatar" />}
          <span className="vn-skeleton-line" style={{ width: `${90 - ((index * 17) % 40)}%` }} />
        </div>
      ))}
    </div>
  );
}
