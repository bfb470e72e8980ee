// The gaming VPN's views: the rail button here; the page loads on demand from its own module.
export { VpnRailButton } from './VpnRailButton';
