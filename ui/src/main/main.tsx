import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

// The style sheet first, then the theme before any store or component module
// runs; the stores follow in their start order. Module imports evaluate in
// the order written here.
import '../styles/index.css';
import 'katex/dist/katex.min.css';
import 'highlight.js/styles/night-owl.css';
import '../theme/initialTheme';
import '../stores/themeStore';
import '../stores/workspaceStore';
import '../stores/pluginStore';
import { App } from './App';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
