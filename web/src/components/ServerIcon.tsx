// A server's picture, or its first letter on a colour picked from its name.
import type { Server } from '../lib/records/types';
import './ServerIcon.css';

const COLORS = ['#5865F2', '#EB459E', '#57F287', '#FEE75C', '#ED4245', '#9B59B6', '#3498DB', '#E67E22', '#1ABC9C', '#E91E63'];
const SIZES = { xs: 24, sm: 32, md: 46, lg: 64 } as const;
export type ServerIconSize = keyof typeof SIZES;

/** The name's colour: a 32-bit string hash, as the platform's other clients draw it. */
export function serverColor(name: string): string {
  let h = 0;
  for (let i = 0; i < name.length; i += 1) {
    h = name.charCodeAt(i) + (((h << 5) | 0) - h);
    h |= 0;
  }
  return COLORS[Math.abs(h) % COLORS.length]!;
}

/** The picture to show: an `icon` that is an address or a path, else `iconUrl` when `icon` is empty. */
export function serverPicture(server: Pick<Server, 'icon' | 'iconUrl'>): string | null {
  const icon = server.icon ?? '';
  if (icon) return icon.startsWith('http') || icon.startsWith('/') ? icon : null;
  return server.iconUrl || null;
}

export function ServerIcon({
  server,
  size = 'md',
}: {
  server: Pick<Server, 'name' | 'icon' | 'iconUrl'>;
  size?: ServerIconSize;
}) {
  const px = SIZES[size];
  const picture = serverPicture(server);
  const name = server.name || 'Server';
  if (picture) {
    return <img className="vn-server-icon" src={picture} alt="" width={px} height={px} />;
  }
  return (
    <span
      className="vn-server-icon vn-server-icon-letter"
      aria-hidden="true"
      style={{ width: px, height: px, fontSize: px * 0.45, background: serverColor(name) }}
    >
      {[...name][0]!.toUpperCase()}
    </span>
  );
}
