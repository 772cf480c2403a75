import type { Core, CytoscapeOptions } from 'cytoscape';
import { useEffect, useRef } from 'react';

import type { GraphNode, KnowledgeGraph, ThemeDefinition } from '../ipc/types';
import {
  buildGraphElements,
  buildGraphStyle,
  chooseGraphLayout,
  LABELS_SHOWN_ZOOM,
  separateBoxes,
  type GraphElement,
  type GraphLayoutOptions,
} from '../markdown/graphModel';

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

/**
 * Elements styled per task while a large graph is built. Styling, laying out,
 * measuring and drawing a thousand nodes with their edges in one go held the
 * web view for seconds, so larger graphs are filled in slices, each styled in
 * a task of its own, then laid out and fitted in the same way with the
 * renderer told nothing: it draws the finished graph once instead of every
 * state on the way.
 */
export const ELEMENTS_PER_STEP = 400;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** How near the wheel can bring the graph. */
export const MAX_ZOOM = 3;

/**
 * How near a fit may bring the graph. Fitted into the view, a graph of a few
 * notes came out at the wheel's limit, its nodes 70 pixels wide and labels of
 * 30; a graph of 20 to 50 notes fits at a zoom of about 0.7 to 1.4. At this
 * zoom the labels of a small graph show at 15 pixels, a little larger than the
 * tree's text.
 */
export const FIT_MAX_ZOOM = 1.5;

/** Room left between two labels, or a label and a node, by a layout that keeps labels clear. */
const LABEL_CLEARANCE = 4;

/** Moves apart the nodes whose boxes, labels included, the layout left on one another. */
function clearLabels(graph: Core) {
  const nodes = graph.nodes();
  const boxes = nodes.map((node) => node.boundingBox({ includeLabels: true, includeOverlays: false } as never));
  const moves = separateBoxes(boxes, LABEL_CLEARANCE);
  nodes.forEach((node, index) => {
    const { x, y } = moves[index];
    if (x !== 0 || y !== 0) node.shift({ x, y });
  });
}

/**
 * How many times a small graph is laid out by the force layout at most. It
 * starts from places drawn by chance, and now and then spreads twenty long
 * names so wide that the fit leaves their labels too small to show.
 */
const SMALL_LAYOUT_ATTEMPTS = 4;

/**
 * Lays a small graph out again while its fit would hide the labels, and
 * keeps the placing that fits nearest.
 */
function layOutSmallGraph(graph: Core, layout: GraphLayoutOptions) {
  const padding = Number(layout.padding);
  const settle = () => {
    if (layout.nodeDimensionsIncludeLabels === true) clearLabels(graph);
    fitGraph(graph, padding);
  };
  settle();
  // Only the force layout of a graph of a few notes, which takes milliseconds, is tried again.
  if (layout.name !== 'cose' || layout.nodeDimensionsIncludeLabels !== true) return;
  let best = { zoom: graph.zoom(), positions: graph.nodes().map((node) => ({ ...node.position() })) };
  for (let attempt = 1; attempt < SMALL_LAYOUT_ATTEMPTS && best.zoom < LABELS_SHOWN_ZOOM; attempt += 1) {
    graph.layout({ ...layout, fit: false } as never).run();
    settle();
    if (graph.zoom() > best.zoom) best = { zoom: graph.zoom(), positions: graph.nodes().map((node) => ({ ...node.position() })) };
  }
  if (graph.zoom() === best.zoom) return;
  graph.nodes().forEach((node, index) => {
    node.position(best.positions[index]);
  });
  fitGraph(graph, padding);
}

/** Fits the graph into its box, centred, and never nearer than `FIT_MAX_ZOOM`. */
function fitGraph(graph: Core, padding: number) {
  graph.maxZoom(FIT_MAX_ZOOM);
  graph.fit(undefined, padding);
  graph.maxZoom(MAX_ZOOM);
}

// Renderer notifications are part of cytoscape's core but missing from its types.
type QuietCore = Core & { notifications(enabled: boolean): void; notify(event: string): void };

/**
 * Builds the graph into `options.container`: at once when it is small, else
 * slice by slice. Resolves with the graph, or null when `isCurrent` turned
 * false on the way (whoever destroys the graph handed to `onCreate` then).
 */
async function buildGraph(
  cytoscape: Cytoscape,
  options: CytoscapeOptions,
  elements: GraphElement[],
  layout: GraphLayoutOptions,
  onCreate: (graph: Core) => void,
  isCurrent: () => boolean,
): Promise<Core | null> {
  if (elements.length <= ELEMENTS_PER_STEP) {
    const graph = cytoscape({ ...options, elements: elements as never, layout: { ...layout, fit: false } as never });
    layOutSmallGraph(graph, layout);
    onCreate(graph);
    return graph;
  }
  // Moving a thousand nodes redraws them all on every frame; a picture of
  // the graph stands in while the view pans or zooms.
  const graph = cytoscape({ ...options, textureOnViewport: true }) as QuietCore;
  onCreate(graph);
  graph.notifications(false);
  for (let start = 0; start < elements.length; start += ELEMENTS_PER_STEP) {
    // Style is worked out when first read; reading it here keeps that work in this slice's task.
    graph.add(elements.slice(start, start + ELEMENTS_PER_STEP) as never).forEach((element) => {
      element.numericStyle('width');
    });
    await nextTask();
    if (!isCurrent()) return null;
  }
  // Placing the nodes is quick; fitting them needs every element's box (label
  // sizes, edge curves), which is worked out slice by slice and kept.
  graph.layout({ ...layout, fit: false } as never).run();
  const placed = graph.elements();
  for (let start = 0; start < placed.length; start += ELEMENTS_PER_STEP) {
    await nextTask();
    if (!isCurrent()) return null;
    placed.slice(start, start + ELEMENTS_PER_STEP).boundingBox({});
  }
  fitGraph(graph, Number(layout.padding));
  graph.notifications(true);
  graph.notify('add');
  graph.notify('viewport');
  return graph;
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
      if (!graph) return;
      graph.resize();
      fitGraph(graph, Number(layout.padding));
    };
    window.addEventListener('resize', refit);
    const container = containerRef.current;
    // "running" until the laid-out graph has been drawn once.
    if (container) container.dataset.layout = 'running';
    const options: CytoscapeOptions = {
      container,
      style: buildGraphStyle(theme) as never,
      minZoom: 0.15,
      maxZoom: MAX_ZOOM,
      wheelSensitivity: 0.18,
    };
    const onCreate = (created: Core) => {
      graph = created;
      created.on('tap', 'node', (event) => {
        const node = data.nodes.find((candidate) => candidate.id === event.target.id());
        if (node) onNodeSelect(node);
      });
    };
    loadCytoscape()
      .then((cytoscape) => {
        if (!current || !container) return null;
        return buildGraph(cytoscape, options, buildGraphElements(data), layout, onCreate, () => current);
      })
      .then(
        (built) => built?.one('render', () => {
          container!.dataset.layout = 'done';
        }),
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
