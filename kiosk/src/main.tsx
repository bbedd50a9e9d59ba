import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { FrameApp } from './frame/FrameApp';
import './index.css';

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
