import { t } from '@lingui/core/macro';
import { Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { useForm } from 'react-hook-form';
import { Link, useNavigate } from 'react-router';
import { Button } from '../../../components/Button';
import { Field, PasswordField } from '../../../components/Field';
import { clock } from '../../../lib/clock';
import { createLogger } from '../../../lib/logger';
import { useAuthStore } from '..';
import { AuthLayout, Notice } from '../../../components/AuthLayout';
import { emailRefusal, MIN_PASSWORD, passwordHint } from './forms';

const logger = createLogger('Register');
export const USERNAME_CHECK_MS = 500;
export const EMAIL_CHECK_MS = 400;

type NameStatus = 'idle' | 'checking' | 'taken' | 'available' | 'error';

interface Fields {
  fullName: string;
  username: string;
  email: string;
  password: string;
}

/** The availability of a user name, looked up a while after the last keystroke. */
function useNameStatus(username: string): NameStatus {
  const getUserByUsername = useAuthStore((s) => s.getUserByUsername);
  const [status, setStatus] = useState<NameStatus>('idle');
  useEffect(() => {
    if (username.length < 3) {
      setStatus('idle');
      return;
    }
    let live = true;
    setStatus('checking');
    const timer = clock.setTimeout(() => {
      getUserByUsername(username).then(
        (found) => live && setStatus(found ? 'taken' : 'available'),
        (error: unknown) => {
          logger.error('Error checking username:', error);
          if (live) setStatus('error');
        },
      );
    }, USERNAME_CHECK_MS);
    return () => {
      live = false;
      clock.clearTimeout(timer);
    };
  }, [username, getUserByUsername]);
  return status;
}

/** Why the typed address cannot register, checked a while after the last keystroke. */
function useEmailRefusal(email: string): string | null {
  const [refusal, setRefusal] = useState<string | null>(null);
  useEffect(() => {
    if (!email.includes('@')) {
      setRefusal(null);
      return;
    }
    let live = true;
    const timer = clock.setTimeout(() => {
      void emailRefusal(email).then((reason) => live && setRefusal(reason));
    }, EMAIL_CHECK_MS);
    return () => {
      live = false;
      clock.clearTimeout(timer);
    };
  }, [email]);
  return refusal;
}

function nameHint(status: NameStatus): string {
  if (status === 'checking') return t`Checking availability...`;
  if (status === 'taken') return t`Username is already taken`;
  if (status === 'available') return t`Username is available`;
  if (status === 'error') return t`Error checking availability`;
  return '';
}

export default function Register() {
  const { t } = useLingui();
  const navigate = useNavigate();
  const registerAccount = useAuthStore((s) => s.register);
  const { register, handleSubmit, watch, formState } = useForm<Fields>({
    defaultValues: { fullName: '', username: '', email: '', password: '' },
  });
  const [error, setError] = useState<string | null>(null);
  const username = watch('username');
  const email = watch('email');
  const password = watch('password');
  const nameStatus = useNameStatus(username);
  const refusal = useEmailRefusal(email);
  const submitting = formState.isSubmitting;

  const submit = handleSubmit(async (fields) => {
    setError(null);
    if (nameStatus === 'taken') return setError(t`Please choose a different username.`);
    if (fields.password.length < MIN_PASSWORD) return setError(t`Password must be at least 8 characters.`);
    const reason = await emailRefusal(fields.email);
    if (reason) return setError(reason);
    try {
      const result = await registerAccount(fields.email.trim(), fields.password, fields.fullName, fields.username);
      if (!result.success) return setError(result.error);
      // An account that signed in straight away is taken on by the signed-in routes.
      if (result.autoLoggedIn) return;
      navigate('/login', {
        state: { successMessage: result.message || t`Account created successfully! Please login.`, email: fields.email.trim() },
      });
    } catch (thrown) {
      logger.error('Registration error:', thrown);
      setError(t`An unexpected error occurred. Please try again.`);
    }
  });

  const blocked =
    submitting ||
    nameStatus === 'taken' ||
    nameStatus === 'checking' ||
    refusal !== null ||
    password.length < MIN_PASSWORD;

  return (
    <AuthLayout heading={t`Pick a corner.`} subtitle={t`Everyone's welcome, but the couch is first-come-first-served.`}>
      {error && <Notice kind="error">{error}</Notice>}
      <form className="auth-form" onSubmit={submit} noValidate>
        <Field
          label={t`Display name`}
          placeholder={t`What should we call you?`}
          autoComplete="name"
          {...register('fullName')}
        />
        <Field
          label={t`Username`}
          placeholder={t`pick-a-handle`}
          autoComplete="username"
          hint={nameHint(nameStatus)}
          hintStatus={nameStatus}
          {...register('username')}
        />
        <Field label={t`Email`} type="email" autoComplete="email" error={refusal} {...register('email')} />
        <PasswordField
          label={t`Password`}
          withToggle={false}
          autoComplete="new-password"
          hint={passwordHint(password)}
          {...register('password')}
        />
        <Button type="submit" variant="primary" size="lg" block busy={submitting} disabled={blocked}>
          {submitting ? t`Creating account…` : t`Create account`}
        </Button>
      </form>
      <p className="auth-footer">
        <Trans>Been here before?</Trans> <Link to="/login">{t`Sign in`}</Link>
      </p>
    </AuthLayout>
  );
}
