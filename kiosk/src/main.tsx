import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { FrameApp } from './frame/FrameApp';
import { firstPaint } from './frame/firstPaint';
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

// The first frame is watched from the start (its time is logged).
void firstPaint();
