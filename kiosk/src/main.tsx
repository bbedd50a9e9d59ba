import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { FrameApp } from './frame/FrameApp';
import './index.css';

// The desktop shell opens the start page by its file name; it is the standby screen "/".
if (window.location.pathname === '/index.html') {
  window.history.replaceState(window.history.state, '', '/' + window.location.search + window.location.hash);
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <FrameApp />
  </StrictMode>,
);

// Start-up benchmarks read this line from the engine's console output.
requestAnimationFrame(() =>
  requestAnimationFrame(() =>
    console.info('[Boot] first paint at ' + (performance.timeOrigin + performance.now()).toFixed(1)),
  ),
);
