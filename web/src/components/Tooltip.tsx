// A short text that names a control, shown while the pointer is over it or it has the focus.
import { cloneElement, useId, useState, type ReactElement } from 'react';
import './Tooltip.css';

export function Tooltip({
  text,
  placement = 'top',
  children,
}: {
  text: string;
  placement?: 'top' | 'bottom' | 'left';
  children: ReactElement<{ 'aria-describedby'?: string }>;
}) {
  const id = useId();
  const [shown, setShown] = useState(false);
  return (
    <span
      className="vn-tooltip-anchor"
      onPointerEnter={() => setShown(true)}
      onPointerLeave={() => setShown(false)}
      onFocus={() => setShown(true)}
      onBlur={() => setShown(false)}
      onKeyDown={(event) => event.key === 'Escape' && setShown(false)}
    >
      {cloneElement(children, { 'aria-describedby': id })}
      <span id={id} role="tooltip" className={`vn-tooltip vn-tooltip-${placement}`} hidden={!shown}>
        {text}
      </span>
    </span>
  );
}
