// The direct-message page and what it needs of later features.
export { dmPorts } from './ports';
export type { DmPorts } from './ports';
