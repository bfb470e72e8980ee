// The resource dock of the frame, shown only inside the shell.
export { ResourceDock } from './ResourceDock';
