// A test page for the dialogs and toasts as the web client shows them: the real alert dialogs,
// the real external-link warning and the toast area; never part of the web client.
import { I18nProvider } from '@lingui/react';
import { createRoot } from 'react-dom/client';
import { toast, ToastArea } from '../../components/Toast';
import { activateEnglish, i18n } from '../../i18n/catalogs';
import { checkExternalLink } from '../../lib/externalLinks';
import '../../app/app.css';
import { showConfirm, showError } from '../../app/services/alerts';
import { ExternalLinkDialog } from '../../app/services/ExternalLinkDialog';
import type { DialogProbeAnswer } from './types';

const answers: DialogProbeAnswer[] = [];
const opened: string[] = [];
// The page never leaves for the address; the suite reads what would have opened.
window.open = (url?: string | URL) => {
  opened.push(String(url));
  return null;
};

async function confirmDelete(): Promise<void> {
  answers.push(
    await showConfirm(
      'Delete Channel',
      'Are you sure you want to delete "#general"? This cannot be undone.',
      'Delete',
    ),
  );
}

function Page() {
  return (
    <main style={{ padding: 24, display: 'flex', gap: 12, flexWrap: 'wrap' }}>
      <button type="button" onClick={() => void confirmDelete()}>
        Delete channel
      </button>
      <button type="button" onClick={() => checkExternalLink('https://docs.example.com/guide?page=2')}>
        Open link
      </button>
      <button type="button" onClick={() => void showError('Remove Member Failed', 'Failed to remove member: Missing Permissions')}>
        Show error
      </button>
      <button
        type="button"
        onClick={() => {
          toast.error('Failed to join call: Permission denied');
          toast.success('Login successful!');
        }}
      >
        Show toasts
      </button>
      <input aria-label="After the buttons" />
      <ToastArea top={0} />
      <ExternalLinkDialog />
    </main>
  );
}

window.dialogProbe = {
  ready: activateEnglish().then(() => {
    createRoot(document.getElementById('root')!).render(
      <I18nProvider i18n={i18n}>
        <Page />
      </I18nProvider>,
    );
  }),
  answers: () => [...answers],
  opened: () => [...opened],
};
