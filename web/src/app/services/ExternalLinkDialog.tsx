import { Trans, useLingui } from '@lingui/react/macro';
import { useSnapshot } from 'valtio';
import { Dialog } from '../../components/Dialog';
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
    <Dialog
      title={t`External Link`}
      label={t`External link warning`}
      className="external-link-dialog"
      dismissOnBackdrop
      onDismiss={closeExternalLink}
      actions={[
        { label: t`Cancel`, kind: 'safe', onSelect: closeExternalLink },
        { label: t`Trust this domain`, kind: 'plain', onSelect: () => proceed(true) },
        { label: t`Continue`, kind: 'primary', onSelect: () => proceed(false) },
      ]}
    >
      <p>
        <Trans>You are about to visit an external website. Make sure you trust this link before continuing.</Trans>
      </p>
      <p className="external-link-domain">{domain}</p>
      <p className="external-link-url">{url}</p>
    </Dialog>
  );
}
