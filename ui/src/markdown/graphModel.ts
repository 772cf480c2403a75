// What the graph view asks the back end for and how it hands the answer to
// cytoscape: request arguments per mode, elements, style sheet and layout.
import type { GraphNode, KnowledgeGraph, RgbColor, ThemeDefinition } from '../ipc/types';

export type GraphMode = 'local' | 'global';

export const LOCAL_GRAPH_LIMIT = 150;
export const GLOBAL_GRAPH_LIMIT = 1000;

export interface GraphRequest {
  centerDocumentId: string | null;
  depth: number;
  limit: number;
}

/**
 * The arguments of `get_knowledge_graph` for one load, or null when local mode
 * has no centre (the view then turns global, which starts the next load).
 * The depth goes along in global mode too; the back end ignores it there.
 */
export function graphRequestFor(mode: GraphMode, centerDocumentId: string | null, depth: number): GraphRequest | null {
  if (mode === 'local') {
    if (centerDocumentId === null) return null;
    return { centerDocumentId, depth, limit: LOCAL_GRAPH_LIMIT };
  }
  return { centerDocumentId: null, depth, limit: GLOBAL_GRAPH_LIMIT };
}

export interface GraphElement {
  group: 'nodes' | 'edges';
  data: Record<string, unknown>;
}

/** Nodes first, then edges, each carrying its record's fields as data. */
export function buildGraphElements(graph: KnowledgeGraph): GraphElement[] {
  return [
    ...graph.nodes.map((node) => ({ group: 'nodes' as const, data: { ...node } })),
    ...graph.edges.map((edge) => ({ group: 'edges' as const, data: { ...edge } })),
  ];
}

function rgb([red, green, blue]: RgbColor): string {
  return `rgb(${red},${green},${blue})`;
}

export interface GraphStyleRule {
  selector: string;
  style: Record<string, string | number>;
}

/**
 * Labels drawn smaller than this many pixels on screen are left out: they
 * cannot be read, and drawing a thousand of them held the window for
 * seconds. At the graph's 10-pixel font they show from a zoom of 0.6.
 */
export const MIN_READABLE_LABEL_PX = 6;
/** The size of a node's label at a zoom of 1. */
const LABEL_FONT_PX = 10;
/** The zoom below which the labels are left out. */
export const LABELS_SHOWN_ZOOM = MIN_READABLE_LABEL_PX / LABEL_FONT_PX;

/** The four rules of the graph's style sheet, every colour a token of `theme`. */
export function buildGraphStyle(theme: ThemeDefinition): GraphStyleRule[] {
  const { foreground, muted, border, primary } = theme.tokens;
  const emphasis = { 'background-color': rgb(primary), 'border-color': rgb(foreground), 'border-width': 3 };
  return [
    {
      selector: 'node',
      style: {
        label: 'data(label)',
        color: rgb(foreground),
        'font-size': LABEL_FONT_PX,
        'min-zoomed-font-size': MIN_READABLE_LABEL_PX,
        'text-valign': 'bottom',
        'text-margin-y': 6,
        'background-color': rgb(muted),
        'border-width': 1,
        'border-color': rgb(border),
        width: 'mapData(degree, 0, 12, 18, 46)',
        height: 'mapData(degree, 0, 12, 18, 46)',
      },
    },
    { selector: 'node[?isCenter]', style: { ...emphasis } },
    { selector: 'node:selected', style: { ...emphasis } },
    {
      selector: 'edge',
      style: {
        width: 'mapData(referenceCount, 1, 8, 1, 5)',
        'line-color': rgb(border),
        'target-arrow-color': rgb(muted),
        'target-arrow-shape': 'triangle',
        'curve-style': 'bezier',
        opacity: 0.75,
      },
    },
  ];
}

/**
 * Largest graph laid out with `cose`. Its force pass compares every pair of
 * nodes on each of its iterations, in one task on the page's only thread.
 * Measured in the application's web view on this machine
 * (`node bench/graph.bench.mjs --sweep`, layout alone, machine under load),
 * it takes about 45 ms at 25 nodes, 90 ms at 39, 135 ms at 50, 300 ms at 75,
 * 550 ms at 100, 0.95 s at 150, 1.6 s at 200 and 3.6 s at 300; Chromium
 * is several times faster. The window should never be held for more than
 * about 200 ms, and the local view's budget is half a second for 150 nodes
 * painted, so cose keeps the graphs it lays out within about 150 ms, up to
 * 50 nodes; larger graphs use `concentric`, which takes a few milliseconds
 * even at 1,000.
 */
export const COSE_NODE_LIMIT = 50;

const SHARED_LAYOUT = { animate: false, fit: true, padding: 48 } as const;
// `circle` ignores the two force settings; they go along unchanged.
const FORCE_LAYOUT = { ...SHARED_LAYOUT, nodeRepulsion: () => 5800, idealEdgeLength: () => 90 };

/**
 * Largest graph laid out so that labels keep clear of other nodes and labels.
 * cose pulls the two ends of an edge together the harder the shorter the edge
 * is, so the linked notes of a small graph settled on one another, labels over
 * nodes. Counting each label in its node's box and pushing overlapping boxes
 * apart five times as hard as cose's default keeps nearly all of them clear
 * at the same cost per step (`separateBoxes` moves apart what is left), but
 * spreads a graph of long names widely: beyond about 20 notes the fit would
 * shrink their labels below the size at which they are drawn.
 */
export const SPACED_NODE_LIMIT = 20;
const SPACED_LAYOUT = { ...FORCE_LAYOUT, nodeDimensionsIncludeLabels: true, nodeOverlap: 20 };

/**
 * Two notes on a circle as wide as the view sat at its opposite ends, and the
 * fit then shrank their labels below those of a larger graph; on this circle
 * they lie about one edge apart, as cose would place them.
 */
const CIRCLE_LAYOUT = { ...SPACED_LAYOUT, radius: 60 };

/** A node's box on the graph, its label included. */
export interface GraphBox {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/**
 * How far to move each box so that no two lie within `gap` of each other.
 * cose ends where its forces balance, which can leave two long labels in a
 * small graph a few pixels into each other; each such pair is
 * pushed apart, half each, along the axis where they overlap least, until none
 * is left or `rounds` passes have been made. Boxes already clear stay.
 */
export function separateBoxes(boxes: readonly GraphBox[], gap: number, rounds = 300): Array<{ x: number; y: number }> {
  const moves = boxes.map(() => ({ x: 0, y: 0 }));
  const at = (index: number) => {
    const { x1, y1, x2, y2 } = boxes[index];
    const { x, y } = moves[index];
    return { x1: x1 + x, y1: y1 + y, x2: x2 + x, y2: y2 + y };
  };
  for (let round = 0; round < rounds; round += 1) {
    let moved = false;
    for (let one = 0; one < boxes.length; one += 1) {
      for (let other = one + 1; other < boxes.length; other += 1) {
        const a = at(one);
        const b = at(other);
        const overlapX = Math.min(a.x2, b.x2) - Math.max(a.x1, b.x1) + gap;
        const overlapY = Math.min(a.y2, b.y2) - Math.max(a.y1, b.y1) + gap;
        if (overlapX <= 0 || overlapY <= 0) continue;
        moved = true;
        // Away from each other; boxes with one centre go apart sideways, the first to the left.
        if (overlapX <= overlapY) {
          const side = a.x1 + a.x2 <= b.x1 + b.x2 ? -1 : 1;
          moves[one].x += (side * overlapX) / 2;
          moves[other].x -= (side * overlapX) / 2;
        } else {
          const side = a.y1 + a.y2 <= b.y1 + b.y2 ? -1 : 1;
          moves[one].y += (side * overlapY) / 2;
          moves[other].y -= (side * overlapY) / 2;
        }
      }
    }
    if (!moved) break;
  }
  return moves;
}

export type GraphLayoutOptions = Record<string, unknown> & { name: string };

/**
 * Rings by degree, hubs in the middle. Grouping by the degree itself would
 * put the hundreds of notes of equal degree on one ring too wide to fit the
 * view even at the smallest zoom, so the nodes are ranked by degree (ties in
 * list order) and cut into rings of equal count, about 2·√n rings' worth.
 */
export function concentricByDegree(nodes: readonly GraphNode[]): GraphLayoutOptions {
  const order = nodes.map((node, index) => ({ id: node.id, degree: node.degree, index }));
  order.sort((left, right) => right.degree - left.degree || left.index - right.index);
  const value = new Map(order.map(({ id }, rank) => [id, order.length - rank]));
  const ringSize = Math.ceil(2 * Math.sqrt(order.length));
  return {
    name: 'concentric',
    ...SHARED_LAYOUT,
    concentric: (node: { id(): string }) => value.get(node.id()) ?? 0,
    levelWidth: () => ringSize,
  };
}

/**
 * `circle` below 3 nodes, `cose` keeping labels clear up to `SPACED_NODE_LIMIT`,
 * plain `cose` up to `COSE_NODE_LIMIT`, `concentric` by degree above.
 */
export function chooseGraphLayout(nodes: readonly GraphNode[]): GraphLayoutOptions {
  if (nodes.length < 3) return { name: 'circle', ...CIRCLE_LAYOUT };
  if (nodes.length <= SPACED_NODE_LIMIT) return { name: 'cose', ...SPACED_LAYOUT };
  if (nodes.length <= COSE_NODE_LIMIT) return { name: 'cose', ...FORCE_LAYOUT };
  return concentricByDegree(nodes);
}
