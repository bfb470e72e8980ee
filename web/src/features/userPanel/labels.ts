import { t } from '@lingui/core/macro';
import type { OwnStatus } from './status';

export function statusLabel(status: OwnStatus): string {
  switch (status) {
    case 'online':
      return t`Online`;
    case 'idle':
      return t`Idle`;
    case 'dnd':
      return t`Do Not Disturb`;
    case 'invisible':
      return t`Invisible`;
  }
}
