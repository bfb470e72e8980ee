import { Trans, useLingui } from '@lingui/react/macro';
import { useCallback, useEffect, useRef, useState } from 'react';
import { apiFetch } from '../../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { clock, type TimerHandle } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { useAuthStore } from '..';
import { Button } from '../../../components/Button';
import { AuthLayout, Notice } from '../../../components/AuthLayout';

const logger = createLogger('PendingVerification');
export const REVIEW_POLL_MS = 15_000;

type Reason = 'pending_verification' | 'account_disabled';

/**
 * Whether the status route now lets this user in. Only its success counts: a refusal still names
 * a gate, and a network failure says nothing, so neither may reload the page.
 */
export async function reviewIsOver(): Promise<boolean> {
  try {
    await apiFetch(API_ENDPOINTS.AUTH_STATUS);
    return true;
  } catch {
    return false;
  }
}

export default function PendingVerificationPage({ reason = 'pending_verification' }: { reason?: Reason }) {
  const { t } = useLingui();
  const logout = useAuthStore((s) => s.logout);
  const [checking, setChecking] = useState(false);
  const reloading = useRef(false);

  const check = useCallback(async (source: 'timer' | 'button') => {
    if (source === 'button') setChecking(true);
    const over = await reviewIsOver();
    if (source === 'button') setChecking(false);
    if (!over || reloading.current) return;
    reloading.current = true;
    if (source === 'timer') logger.info('Admin review approved — reloading');
    window.location.reload();
  }, []);

  useEffect(() => {
    if (reason !== 'pending_verification') return;
    let live = true;
    let timer: TimerHandle;
    const next = () => {
      if (live && !reloading.current) timer = clock.setTimeout(() => void check('timer').then(next), REVIEW_POLL_MS);
    };
    next();
    return () => {
      live = false;
      clock.clearTimeout(timer);
    };
  }, [reason, check]);

  const disabled = reason === 'account_disabled';
  return (
    <AuthLayout heading={disabled ? t`Account Disabled` : t`Account Pending Review`}>
      <p className="auth-subtitle">
        {disabled
          ? t`Your account has been disabled due to suspicious activity. If you believe this is an error, please contact support.`
          : t`Your account is currently being reviewed by our team. You will be able to access the platform once your account has been approved.`}
      </p>
      <Notice kind="info">
        <p>
          {disabled
            ? t`Contact support if you need assistance with your account.`
            : t`This process usually takes a short while. We'll automatically check for updates.`}
        </p>
      </Notice>
      <div className="auth-actions">
        {!disabled && (
          <Button variant="primary" onClick={() => void check('button')} busy={checking}>
            {checking ? t`Checking...` : t`Check Again`}
          </Button>
        )}
        <Button onClick={() => void logout()}>
          <Trans>Sign Out</Trans>
        </Button>
      </div>
    </AuthLayout>
  );
}
