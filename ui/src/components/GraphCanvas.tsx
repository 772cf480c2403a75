import type { Core } from 'cytoscape';
import { useEffect, useRef } from 'react';

import type { GraphNode, KnowledgeGraph, ThemeDefinition } from '../ipc/types';
import { buildGraphElements, buildGraphStyle, chooseGraphLayout } from '../markdown/graphModel';

export interface GraphCanvasProps {
  data: KnowledgeGraph;
  theme: ThemeDefinition;
  onNodeSelect: (node: GraphNode) => void;
}

type Cytoscape = typeof import('cytoscape');

let cytoscapeModule: Promise<Cytoscape> | null = null;

/** The graph library, a separate script fetched on first use; a failed fetch is tried again next time. */
function loadCytoscape(): Promise<Cytoscape> {
  cytoscapeModule ??= import('cytoscape')
    .then((module) => module.default)
    .catch((error: unknown) => {
      cytoscapeModule = null;
      throw error;
    });
  return cytoscapeModule;
}

export function GraphCanvas({ data, theme, onNodeSelect }: GraphCanvasProps) {
  const containerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    let graph: Core | null = null;
    const layout = chooseGraphLayout(data.nodes);
    // The centre column follows the window's size; fit the graph into the
    // new box as the first layout did, so it never sits outside the view.
    const refit = () => {
      graph?.resize();
      graph?.fit(undefined, Number(layout.padding));
    };
    window.addEventListener('resize', refit);
    loadCytoscape().then(
      (cytoscape) => {
        const container = containerRef.current;
        if (!current || !container) return;
        graph = cytoscape({
          container,
          elements: buildGraphElements(data),
          style: buildGraphStyle(theme) as never,
          minZoom: 0.15,
          maxZoom: 3,
          wheelSensitivity: 0.18,
          layout: layout as never,
        });
        graph.on('tap', 'node', (event) => {
          const node = data.nodes.find((candidate) => candidate.id === event.target.id());
          if (node) onNodeSelect(node);
        });
      },
      // Without the library the body stays empty; there is nothing to tell the user.
      () => {},
    );
    return () => {
      current = false;
      window.removeEventListener('resize', refit);
      graph?.destroy();
    };
  }, [data, theme, onNodeSelect]);

  return <div ref={containerRef} className="h-full w-full" aria-label="文档关系图谱" data-testid="graph-canvas" />;
}
