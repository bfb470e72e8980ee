import { Trans, useLingui } from '@lingui/react/macro';
import { useSnapshot } from 'valtio';
import { closeExternalLink, externalLinkState, openExternally, trustDomain } from '../../lib/externalLinks';

export function ExternalLinkDialog() {
  const { isOpen, url, domain } = useSnapshot(externalLinkState);
  const { t } = useLingui();
  if (!isOpen) return null;
  const proceed = (trust: boolean) => {
    if (trust) trustDomain(domain);
    closeExternalLink();
    openExternally(url);
  };
  return (
    <div className="dialog-backdrop" onClick={closeExternalLink}>
      <div
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t`External link warning`}
        onClick={(event) => event.stopPropagation()}
      >
        <h2>
          <Trans>External Link</Trans>
        </h2>
        <p>
          <Trans>You are about to visit an external website. Make sure you trust this link before continuing.</Trans>
        </p>
        <p className="external-link-domain">{domain}</p>
        <p className="external-link-url">{url}</p>
        <div className="dialog-buttons">
          <button type="button" onClick={closeExternalLink}>
            <Trans>Cancel</Trans>
          </button>
          <button type="button" onClick={() => proceed(true)}>
            <Trans>Trust this domain</Trans>
          </button>
          <button type="button" className="primary" onClick={() => proceed(false)}>
            <Trans>Continue</Trans>
          </button>
        </div>
      </div>
    </div>
  );
}
