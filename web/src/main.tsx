import { I18nProvider } from '@lingui/react';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import { App } from './app/App';
import { compose } from './app/composition';
import { preloadPage } from './app/pages';
import { signedOutPageAt } from './app/routes/signedOutPages';
import './app/app.css';
import { ErrorBoundary } from './app/boot/ErrorBoundary';
import { RequestCacheProvider } from './app/boot/requestCache';
import { getRefreshToken } from './features/auth';
import { applyStoredMode, ThemeProvider } from './features/theme';
import { loadAdTag } from './app/services/adTag';
import { activateEnglish, i18n } from './i18n/catalogs';
import { createLogger } from './lib/logger';
import { describeError } from './lib/result';

const logger = createLogger('main');

// Signed out, the page to show loads beside the start-up below and the first render waits for it,
// so the first frame after the splash is that page and not its loading line.
const startPage = getRefreshToken() ? null : signedOutPageAt(window.location.pathname);
const startPageLoaded = startPage ? preloadPage(startPage) : Promise.resolve();

// Everything is joined, processors included, before any connection opens; the signed-in side
// (with the request cache's client) joins with the first session.
compose({});
applyStoredMode();
loadAdTag();

// Plain texts: this block must show even when the catalog itself failed to load.
function showFailure(error: unknown): void {
  logger.error('Failed to initialize React:', error);
  const target = document.getElementById('root') ?? document.body;
  const block = document.createElement('div');
  block.className = 'boot-error';
  const heading = document.createElement('h1');
  heading.textContent = 'Error Loading Application';
  const message = document.createElement('p');
  message.textContent = describeError(error);
  const hint = document.createElement('p');
  hint.textContent = 'Check the console for more details.';
  block.append(heading, message, hint);
  target.replaceChildren(block);
}

async function boot(): Promise<void> {
  await Promise.all([activateEnglish(), startPageLoaded]);
  const container = document.getElementById('root');
  if (!container) throw new Error('Root element not found');
  // The first render replaces the inline splash.
  container.replaceChildren();
  createRoot(container).render(
    <StrictMode>
      <I18nProvider i18n={i18n}>
        <ErrorBoundary name="Root">
          <RequestCacheProvider>
            <BrowserRouter>
              <ThemeProvider>
                <App />
              </ThemeProvider>
            </BrowserRouter>
          </RequestCacheProvider>
        </ErrorBoundary>
      </I18nProvider>
    </StrictMode>,
  );
}

boot().catch(showFailure);
