// A session ended from elsewhere (another device revoked it) signs this tab out with a word why.
import { useLingui } from '@lingui/react/macro';
import { useEffect } from 'react';
import { toast } from '../../components/Toast';
import { endedElsewhere, SESSION_REVOKED_EVENT } from '../../features/auth';

export function useSessionEndedNotice(): void {
  const { t } = useLingui();
  useEffect(() => {
    const notice = (event: Event) => {
      if (endedElsewhere((event as CustomEvent<{ reason?: unknown }>).detail?.reason)) {
        toast.info(t`You were signed out: this session was ended from another device.`);
      }
    };
    window.addEventListener(SESSION_REVOKED_EVENT, notice);
    return () => window.removeEventListener(SESSION_REVOKED_EVENT, notice);
  }, [t]);
}
