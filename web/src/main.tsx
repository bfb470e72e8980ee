import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { initialize } from './features/auth';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

// The stored session is restored while the first render runs.
void initialize();

// The first render replaces the inline splash.
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
