import { Plural, Trans, useLingui } from '@lingui/react/macro';
import { useEffect, useState } from 'react';
import { Button } from '../../components/Button';
import { SkeletonRows } from '../../components/Spinner';
import { toast } from '../../components/Toast';
import { apiFetch } from '../../lib/api/apiFetch';
import { API_ENDPOINTS } from '../../lib/api/endpoints';
import { createLogger } from '../../lib/logger';
import { AuthLayout, Notice } from '../../components/AuthLayout';
import { groupPacks, onboardingServices, type LanguageGroup, type LanguagePack, type ThemeMode } from './services';
import { errorText } from '../../lib/result';

const logger = createLogger('Onboarding');
export const PACK_LIMIT = 50;

function LanguageStep({ onNext }: { onNext: () => void }) {
  const { t } = useLingui();
  const [groups, setGroups] = useState<LanguageGroup[] | null>(null);
  const [chosen, setChosen] = useState<LanguageGroup | null>(null);

  useEffect(() => {
    let live = true;
    onboardingServices()
      .loadLanguagePacks(PACK_LIMIT)
      .then(
        (packs) => live && setGroups(groupPacks(packs.slice(0, PACK_LIMIT))),
        (error: unknown) => {
          logger.warn('Loading language packs failed:', error);
          if (live) setGroups([]);
        },
      );
    return () => {
      live = false;
    };
  }, []);

  const apply = async (pack: LanguagePack) => {
    const name = pack.name;
    try {
      const result = await onboardingServices().applyLanguagePack(pack);
      if (!result.success) throw new Error(result.error);
      toast.success(t`Applied "${name}"`);
      onNext();
    } catch (error) {
      toast.error(errorText(error, t`Failed to apply`));
    }
  };

  const author = (pack: LanguagePack) =>
    pack.author?.username ? `@${pack.author.username}` : pack.author?.name ? t`by ${pack.author.name}` : '';

  return (
    <section className="onboarding-step">
      <header className="auth-header">
        <h1 className="auth-heading">
          <Trans>Pick your tongue.</Trans>
        </h1>
        <p className="auth-subtitle">
          <Trans>You can swap this any time from settings.</Trans>
        </p>
      </header>
      {groups === null && (
        <div role="status">
          <p className="auth-hint">
            <Trans>Loading languages…</Trans>
          </p>
          <SkeletonRows rows={3} />
        </div>
      )}
      {groups?.length === 0 && (
        <Notice kind="info">
          <p>
            <Trans>No community packs yet.</Trans> <Trans>English will work fine for now.</Trans>
          </p>
        </Notice>
      )}
      {groups && groups.length > 0 && !chosen && (
        <div className="onboarding-tiles">
          {groups.map((group) => {
            const count = group.packs.length;
            return (
              <button key={group.base} type="button" className="onboarding-tile" onClick={() => setChosen(group)}>
                <span aria-hidden="true">{group.flag}</span> {group.nativeName} <small>{group.englishName}</small>{' '}
                <small><Plural value={count} one="# pack" other="# packs" /></small>
              </button>
            );
          })}
        </div>
      )}
      {chosen && (
        <>
          <ul className="onboarding-packs">
            {chosen.packs.map((pack) => {
              const completion = pack.completion;
              return (
                <li key={pack.id} className="onboarding-pack">
                  <span>
                    {pack.name} <small className="auth-hint">{author(pack)} {t`${completion}% complete`}</small>
                  </span>
                  <Button size="sm" variant="primary" onClick={() => void apply(pack)}>
                    <Trans>Apply</Trans>
                  </Button>
                </li>
              );
            })}
          </ul>
          <Button variant="link" onClick={() => setChosen(null)}>
            <Trans>Back</Trans>
          </Button>
        </>
      )}
      <div className="auth-actions">
        <Button variant="primary" size="lg" onClick={onNext}>
          {groups && groups.length > 0 ? t`Continue` : t`Skip for now`}
        </Button>
      </div>
    </section>
  );
}

function ModeStep({ onBack }: { onBack: () => void }) {
  const { t } = useLingui();
  const services = onboardingServices();
  const [mode, setMode] = useState<ThemeMode>(() => services.getThemeMode());
  const [finishing, setFinishing] = useState(false);

  const choose = (next: ThemeMode) => {
    services.setThemeMode(next);
    setMode(next);
  };

  const finish = async () => {
    setFinishing(true);
    try {
      await apiFetch(API_ENDPOINTS.AUTH_COMPLETE_ONBOARDING, { method: 'POST', body: {} });
      logger.info('Onboarding completed — reloading');
      window.location.reload();
    } catch (error) {
      logger.error('Failed to complete onboarding:', error);
      setFinishing(false);
    }
  };

  const card = (value: ThemeMode, label: string) => (
    <button type="button" className="onboarding-mode" aria-pressed={mode === value} onClick={() => choose(value)}>
      <span className={`onboarding-preview onboarding-preview-${value}`} aria-hidden="true">
        <span />
        <span />
      </span>
      <span className="onboarding-mode-name">
        {label}
        {mode === value && <span className="onboarding-badge">{t`ACTIVE`}</span>}
      </span>
    </button>
  );

  return (
    <section className="onboarding-step">
      <header className="auth-header">
        <h1 className="auth-heading">
          <Trans>Dark or light?</Trans>
        </h1>
        <p className="auth-subtitle">
          <Trans>Either one works. Both look sharp.</Trans>
        </p>
      </header>
      <div className="onboarding-modes">
        {card('dark', t`Dark`)}
        {card('light', t`Light`)}
      </div>
      <p className="auth-hint">
        <Trans>More community themes are waiting in settings.</Trans>
      </p>
      <div className="auth-actions">
        <Button size="lg" onClick={onBack}>
          <Trans>Back</Trans>
        </Button>
        <Button variant="primary" size="lg" onClick={() => void finish()} busy={finishing}>
          {finishing ? t`Opening door…` : t`Step inside`}
        </Button>
      </div>
    </section>
  );
}

export default function OnboardingPage() {
  const [step, setStep] = useState<1 | 2>(1);
  const stepNumber = step === 1 ? '01' : '02';
  return (
    <AuthLayout wide>
      <p className="auth-eyebrow">
        <Trans>STEP {stepNumber} / 02</Trans>
      </p>
      {step === 1 ? <LanguageStep onNext={() => setStep(2)} /> : <ModeStep onBack={() => setStep(1)} />}
    </AuthLayout>
  );
}
