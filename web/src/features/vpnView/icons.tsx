// The VPN page's line icons, drawn in the current text colour.
const PATHS = {
  shield: 'M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z',
  shieldCheck: 'M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6zM8.5 12l2.5 2.5 4.5-5',
  power: 'M12 3v9M6.3 6.3a8 8 0 1 0 11.4 0',
  wireless: 'M2 9a15 15 0 0 1 20 0M5.5 12.5a10 10 0 0 1 13 0M9 16a5 5 0 0 1 6 0M12 19.5h.01',
  arrow: 'M5 12h14M13 6l6 6-6 6',
  lock: 'M6 11h12v9H6zM8.5 11V8a3.5 3.5 0 0 1 7 0v3',
  loader: 'M12 3a9 9 0 1 0 9 9',
} as const;

function LineIcon({ path, size }: { path: string; size: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d={path} />
    </svg>
  );
}

export const ShieldIcon = ({ size = 24 }: { size?: number }) => <LineIcon path={PATHS.shield} size={size} />;
export const ShieldCheckIcon = ({ size = 24 }: { size?: number }) => <LineIcon path={PATHS.shieldCheck} size={size} />;
export const PowerIcon = () => <LineIcon path={PATHS.power} size={44} />;
export const WirelessIcon = () => <LineIcon path={PATHS.wireless} size={18} />;
export const ArrowIcon = () => <LineIcon path={PATHS.arrow} size={14} />;
export const LockIcon = () => <LineIcon path={PATHS.lock} size={13} />;
export const LoaderIcon = ({ size = 22 }: { size?: number }) => <LineIcon path={PATHS.loader} size={size} />;
