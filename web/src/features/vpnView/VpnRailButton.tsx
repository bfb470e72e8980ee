// The server rail's VPN button: the tunnel's state at a glance and the way to the VPN page.
// Only the desktop shell has a tunnel, so a browser shows no button.
import { useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { isDesktopShell } from '../../lib/bridge';
import { useVpnStore } from '../vpn';
import { LoaderIcon, ShieldCheckIcon, ShieldIcon } from './icons';
import './vpnRail.css';

export function VpnRailButton() {
  if (!isDesktopShell) return null;
  return <RailButton />;
}

function RailButton() {
  const { t } = useLingui();
  const state = useVpnStore((s) => s.state);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const connected = state === 'connected';
  const onPage = pathname === '/vpn';
  const busy = state === 'connecting' || state === 'disconnecting';
  // The rail scrolls, so the tip is placed on the viewport to stay visible beside it.
  const [tipAt, setTipAt] = useState<{ top: number; left: number } | null>(null);
  const classes = ['vpn-rail'];
  if (connected) classes.push('is-connected');
  if (onPage) classes.push('is-on-page');
  return (
    <div
      className={classes.join(' ')}
      onPointerEnter={(event) => {
        const box = event.currentTarget.getBoundingClientRect();
        setTipAt({ top: box.top + box.height / 2, left: box.right + 4 });
      }}
      onPointerLeave={() => setTipAt(null)}
    >
      {(connected || onPage) && <span className="vpn-rail-indicator" aria-hidden="true" />}
      <button
        type="button"
        className="vpn-rail-button"
        aria-label={t`VPN`}
        title={connected ? t`Vornel VPN — connected` : t`Vornel VPN`}
        aria-current={onPage ? 'page' : undefined}
        data-testid="vpn-rail-button"
        data-state={state}
        onClick={() => navigate('/vpn')}
      >
        {busy ? (
          <span className="vpn-rail-spin">
            <LoaderIcon />
          </span>
        ) : connected ? (
          <ShieldCheckIcon size={22} />
        ) : (
          <ShieldIcon size={22} />
        )}
      </button>
      {tipAt && (
        <span className="vpn-rail-tip" aria-hidden="true" style={tipAt}>
          {connected ? t`Vornel VPN · Connected` : t`Vornel VPN`}
        </span>
      )}
    </div>
  );
}
