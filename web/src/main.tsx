import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

// The first render replaces the inline splash.
createRoot(container).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
