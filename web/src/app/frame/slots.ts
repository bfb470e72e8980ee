// What the frame's slots hold until their features land; compose() fills the port.
import { framePorts } from '../../features/frame';

/** The rail's "Add a Server": the server dialog. */
export function openServerDialog(): void {
  framePorts.get().openServerDialog();
}
