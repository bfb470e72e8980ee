import { Trans, useLingui } from '@lingui/react/macro';
import { useState } from 'react';
import { useForm } from 'react-hook-form';
import { Link } from 'react-router';
import { Button, buttonClass } from '../../../components/Button';
import { Field } from '../../../components/Field';
import { toast } from '../../../components/Toast';
import { API_ENDPOINTS } from '../../../lib/api/endpoints';
import { createLogger } from '../../../lib/logger';
import { authPost } from '../authPost';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { errorText } from '../../../lib/result';

const logger = createLogger('ForgotPassword');

export default function ForgotPassword() {
  const { t } = useLingui();
  const { register, handleSubmit, formState } = useForm({ defaultValues: { email: '' } });
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const submit = handleSubmit(async ({ email }) => {
    setError(null);
    try {
      const answer = await authPost(API_ENDPOINTS.AUTH_FORGOT_PASSWORD, { email });
      if (answer.success !== true) throw new Error(answer.message ?? answer.error);
      toast.success(t`Password reset link sent to your email`);
      setSentTo(email);
    } catch (thrown) {
      logger.error('Password recovery error:', thrown);
      setError(errorText(thrown, t`Failed to send password reset link`));
    }
  });

  if (sentTo !== null) {
    return (
      <AuthLayout
        heading={t`Check your inbox.`}
        subtitle={t`We sent a reset link to your email. Click it to pick a new password.`}
      >
        <Notice kind="success">
          <strong>
            <Trans>Reset link sent</Trans>
          </strong>
          <p>
            <Trans>We sent it to</Trans> {sentTo}.
          </p>
          <p>
            <Trans>Check spam if you don't see it.</Trans>
          </p>
        </Notice>
        <Link to="/login" className={buttonClass('secondary', 'lg', true)}>
          {t`Back to sign in`}
        </Link>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      heading={t`Lost the key?`}
      subtitle={t`Happens to everyone. Drop your email and we'll send you a reset link.`}
    >
      {error && <Notice kind="error">{error}</Notice>}
      <form className="auth-form" onSubmit={submit} noValidate>
        <Field label={t`Email`} type="email" autoComplete="email" autoFocus {...register('email', { required: true })} />
        <Button type="submit" variant="primary" size="lg" block busy={formState.isSubmitting}>
          {formState.isSubmitting ? t`Sending…` : t`Send reset link`}
        </Button>
      </form>
      <p className="auth-footer">
        <Trans>Found it?</Trans> <Link to="/login">{t`Sign in`}</Link>
      </p>
    </AuthLayout>
  );
}
