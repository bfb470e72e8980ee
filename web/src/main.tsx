import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { wireSession } from './app/wireSession';
import { initialize } from './features/auth';
import { initRealtime } from './realtime/realtime';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

wireSession();
// Processors are in place before any connection opens, so no early event is lost.
initRealtime(null);
// The stored session is restored while the first render runs.
void initialize();

// The first render replaces the inline splash.
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
