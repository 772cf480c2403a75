import { useEffect, useId, useRef, useState } from 'react';

import { useThemeStore } from '../stores/themeStore';

export interface MermaidDiagramProps {
  source: string;
}

const RENDER_FAILURE_TEXT = 'Mermaid 图表渲染失败';

type MermaidModule = typeof import('mermaid');
let mermaidModule: Promise<MermaidModule> | null = null;

// The diagram library is a separate chunk, fetched on the first diagram only.
// Its node tooltips fade through d3's selection.transition(), which only the
// d3-transition module adds to the selection prototype, and nothing in the
// diagram chunks imports it for that side effect: load it alongside.
function loadMermaid(): Promise<MermaidModule> {
  mermaidModule ??= Promise.all([import('mermaid'), import('d3-transition')]).then(([module]) => module);
  return mermaidModule;
}

export function MermaidDiagram({ source }: MermaidDiagramProps) {
  const elementId = useId();
  const containerRef = useRef<HTMLDivElement>(null);
  const [error, setError] = useState<string | null>(null);
  // Mermaid bakes its colours into the SVG, so a diagram is drawn again when
  // the applied theme turns between light and dark.
  const appearance = useThemeStore((state) => state.theme.appearance);

  useEffect(() => {
    let current = true;
    void (async () => {
      try {
        const { default: mermaid } = await loadMermaid();
        mermaid.initialize({
          startOnLoad: false,
          securityLevel: 'strict',
          theme: document.documentElement.classList.contains('dark') ? 'dark' : 'default',
          fontFamily: 'inherit',
        });
        const { svg, bindFunctions } = await mermaid.render(`mermaid-${elementId.replace(/[^a-zA-Z0-9-]/g, '')}`, source);
        const container = containerRef.current;
        if (!current || !container) return;
        container.innerHTML = svg;
        bindFunctions?.(container);
        setError(null);
      } catch (failure) {
        if (current) setError(failure instanceof Error ? failure.message : RENDER_FAILURE_TEXT);
      }
    })();
    return () => {
      current = false;
    };
  }, [source, elementId, appearance]);

  if (error !== null) return <pre className="markdown-diagram-error">{error}</pre>;
  return <div ref={containerRef} className="markdown-diagram" aria-label="Mermaid 图表" />;
}
