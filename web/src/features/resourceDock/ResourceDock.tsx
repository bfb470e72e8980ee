// The client's own CPU share and memory and the machine's traffic, in a panel that slides out of
// the window's right edge. Only the shell can measure them; in a browser there is no dock.
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useId, useState, type ReactNode } from 'react';
import { Tooltip } from '../../components/Tooltip';
import { isDesktopShell } from '../../lib/bridge';
import { readExpanded, writeExpanded } from './expanded';
import { cpuBarPercent, formatCpu, formatMemory, formatRate, NO_VALUE } from './formats';
import { useResourceSamples, type ResourceStats } from './useResourceSamples';
import './resourceDock.css';

export function ResourceDock() {
  if (!isDesktopShell) return null;
  return <Dock />;
}

function Dock() {
  const { t } = useLingui();
  const [expanded, setExpanded] = useState(readExpanded);
  useEffect(() => writeExpanded(expanded), [expanded]);
  const sample = useResourceSamples(expanded);
  const panelId = useId();
  return (
    <div className={`resource-dock${expanded ? ' is-expanded' : ''}`} data-testid="resource-dock">
      <Tooltip text={expanded ? t`Hide resource use` : t`Show resource use`} placement="left">
        <button
          type="button"
          className="resource-dock-tab"
          aria-expanded={expanded}
          aria-controls={expanded ? panelId : undefined}
          onClick={() => setExpanded((open) => !open)}
        >
          <Chevron pointsRight={expanded} />
          <span className="resource-dock-label">
            <Trans>Resource use</Trans>
          </span>
          <span className="resource-dock-dot" aria-hidden="true" />
        </button>
      </Tooltip>
      {expanded && <Panel id={panelId} sample={sample} />}
    </div>
  );
}

function Chevron({ pointsRight }: { pointsRight: boolean }) {
  return (
    <svg
      className="resource-dock-chevron"
      width="12"
      height="12"
      viewBox="0 0 12 12"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={pointsRight ? 'M4.5 2.5L8 6l-3.5 3.5' : 'M7.5 2.5L4 6l3.5 3.5'} />
    </svg>
  );
}

function Row({ name, figure, value }: { name: ReactNode; figure: string; value: string }) {
  return (
    <div className="resource-dock-row">
      <span className="resource-dock-name">{name}</span>
      <span className="resource-dock-value" data-testid={`resource-dock-${figure}`}>
        {value}
      </span>
    </div>
  );
}

function Panel({ id, sample }: { id: string; sample: ResourceStats | null }) {
  const shown = (format: (value: number) => string, value: number | undefined) =>
    value === undefined ? NO_VALUE : format(value);
  return (
    <section id={id} className="resource-dock-panel" aria-labelledby={`${id}-heading`}>
      <h2 id={`${id}-heading`} className="resource-dock-heading">
        <Trans>App resource use</Trans>
      </h2>
      <Row name={<Trans>CPU</Trans>} figure="cpu" value={shown(formatCpu, sample?.cpu_percent)} />
      <div className="resource-dock-bar" aria-hidden="true">
        <div className="resource-dock-bar-fill" style={{ width: `${sample ? cpuBarPercent(sample.cpu_percent) : 0}%` }} />
      </div>
      <Row name={<Trans>RAM</Trans>} figure="ram" value={shown(formatMemory, sample?.app_memory_mb)} />
      <div className="resource-dock-network">
        <span className="resource-dock-name">
          <Trans>Network</Trans>
        </span>
        <span className="resource-dock-value" data-testid="resource-dock-rx">
          {`↓ ${shown(formatRate, sample?.net_rx_kbps)}`}
        </span>
        <span className="resource-dock-value" data-testid="resource-dock-tx">
          {`↑ ${shown(formatRate, sample?.net_tx_kbps)}`}
        </span>
      </div>
    </section>
  );
}
