import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { initRealtime } from './realtime/realtime';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

// Processors are in place before any connection opens, so no early event is lost.
initRealtime(null);

// The first render replaces the inline splash.
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
