import { describe, expect, it } from 'vitest';

import type { ThemeDefinition } from '../ipc/types';
import {
  COSE_NODE_LIMIT,
  GLOBAL_GRAPH_LIMIT,
  LOCAL_GRAPH_LIMIT,
  SPACED_NODE_LIMIT,
  buildGraphElements,
  buildGraphStyle,
  chooseGraphLayout,
  graphRequestFor,
  separateBoxes,
  type GraphBox,
} from './graphModel';

describe('graphRequestFor', () => {
  it.each([
    ['local', 'doc-1', 2, { centerDocumentId: 'doc-1', depth: 2, limit: 150 }],
    ['global', 'doc-1', 3, { centerDocumentId: null, depth: 3, limit: 1000 }],
    ['global', null, 1, { centerDocumentId: null, depth: 1, limit: 1000 }],
    ['local', null, 2, null],
  ] as const)('in %s mode with centre %j and depth %j asks for %j', (mode, center, depth, expected) => {
    expect(graphRequestFor(mode, center, depth)).toEqual(expected);
  });
});

const THEME: ThemeDefinition = {
  schemaVersion: 1,
  id: 't',
  name: 'T',
  appearance: 'light',
  tokens: {
    canvas: [1, 1, 1],
    panel: [2, 2, 2],
    surface: [3, 3, 3],
    border: [4, 5, 6],
    primary: [7, 8, 9],
    muted: [10, 11, 12],
    foreground: [13, 14, 15],
  },
};

describe('buildGraphStyle', () => {
  it('gives the four rules in order, coloured from the theme tokens', () => {
    const rules = buildGraphStyle(THEME);
    expect(rules.map((rule) => rule.selector)).toEqual(['node', 'node[?isCenter]', 'node:selected', 'edge']);
    expect(rules[0].style).toMatchObject({
      color: 'rgb(13,14,15)',
      'background-color': 'rgb(10,11,12)',
      'border-color': 'rgb(4,5,6)',
      width: 'mapData(degree, 0, 12, 18, 46)',
      height: 'mapData(degree, 0, 12, 18, 46)',
      // Labels too small to read on screen are not drawn.
      'font-size': 10,
      'min-zoomed-font-size': 6,
    });
    for (const rule of rules.slice(1, 3)) {
      expect(rule.style).toEqual({ 'background-color': 'rgb(7,8,9)', 'border-color': 'rgb(13,14,15)', 'border-width': 3 });
    }
    expect(rules[3].style).toMatchObject({ 'line-color': 'rgb(4,5,6)', 'target-arrow-color': 'rgb(10,11,12)' });
  });
});

describe('buildGraphElements', () => {
  it('puts nodes before edges with their fields as data', () => {
    const node = { id: 'a', label: 'A', relativePath: 'a.md', degree: 2, isCenter: true };
    const edge = { id: 'e', source: 'a', target: 'a', referenceCount: 1 };
    expect(buildGraphElements({ nodes: [node], edges: [edge], truncated: false })).toEqual([
      { group: 'nodes', data: node },
      { group: 'edges', data: edge },
    ]);
  });
});

function nodes(degrees: number[]) {
  return degrees.map((degree, index) => ({ id: `n${index}`, label: '', relativePath: '', degree, isCenter: false }));
}

describe('chooseGraphLayout', () => {
  it.each([
    [0, 'circle'],
    [2, 'circle'],
    [3, 'cose'],
    [SPACED_NODE_LIMIT, 'cose'],
    [SPACED_NODE_LIMIT + 1, 'cose'],
    [COSE_NODE_LIMIT, 'cose'],
    [COSE_NODE_LIMIT + 1, 'concentric'],
    [LOCAL_GRAPH_LIMIT, 'concentric'],
    [GLOBAL_GRAPH_LIMIT, 'concentric'],
  ])('lays %i nodes out with %s', (count, name) => {
    expect(chooseGraphLayout(nodes(new Array(count).fill(1)))).toMatchObject({ name, animate: false, fit: true, padding: 48 });
  });

  it.each([3, SPACED_NODE_LIMIT + 1])('keeps the force settings of cose at %i nodes', (count) => {
    const layout = chooseGraphLayout(nodes(new Array(count).fill(1))) as unknown as { nodeRepulsion: () => number; idealEdgeLength: () => number };
    expect([layout.nodeRepulsion(), layout.idealEdgeLength()]).toEqual([5800, 90]);
  });

  it('puts hubs in the middle and cuts equal degrees into rings of equal count', () => {
    const degrees = new Array(400).fill(2);
    degrees[250] = 90;
    degrees[7] = 40;
    const layout = chooseGraphLayout(nodes(degrees)) as unknown as {
      concentric: (node: { id(): string }) => number;
      levelWidth: () => number;
    };
    const value = (id: string) => layout.concentric({ id: () => id });
    expect([value('n250'), value('n7'), value('n0'), value('n399')]).toEqual([400, 399, 398, 1]);
    expect(layout.levelWidth()).toBe(40);
  });
});

describe('separateBoxes', () => {
  const box = (x: number, y: number, width = 40, height = 20): GraphBox => ({ x1: x, y1: y, x2: x + width, y2: y + height });
  const moved = (boxes: GraphBox[], gap: number) =>
    separateBoxes(boxes, gap).map(({ x, y }, index) => ({ x1: boxes[index].x1 + x, y1: boxes[index].y1 + y, x2: boxes[index].x2 + x, y2: boxes[index].y2 + y }));
  const closest = (boxes: GraphBox[]) => {
    let least = Infinity;
    boxes.forEach((one, index) =>
      boxes.slice(index + 1).forEach((other) => {
        least = Math.min(least, Math.max(one.x1 - other.x2, other.x1 - one.x2, one.y1 - other.y2, other.y1 - one.y2));
      }),
    );
    return least;
  };

  it('leaves boxes that are clear where they are', () => {
    expect(separateBoxes([box(0, 0), box(50, 0), box(0, 30)], 4)).toEqual([
      { x: 0, y: 0 },
      { x: 0, y: 0 },
      { x: 0, y: 0 },
    ]);
  });

  it.each([
    ['two labels side by side', [box(0, 0, 100, 14), box(95, 3, 100, 14)]],
    ['one label under another', [box(0, 0, 100, 40), box(30, 35, 100, 40)]],
    ['boxes with one centre', [box(0, 0), box(0, 0)]],
    ['a cluster', Array.from({ length: 20 }, (_, index) => box((index * 7) % 30, (index * 11) % 25, 60 + index, 30))],
  ])('pushes %s apart by about the gap', (_case, boxes) => {
    const after = moved(boxes, 4);
    // A crowd settles towards the gap from below as each push nudges a neighbour.
    expect(closest(after)).toBeGreaterThan(3.5);
    // Sizes are kept; only places change.
    after.forEach((each, index) => expect(each.x2 - each.x1).toBeCloseTo(boxes[index].x2 - boxes[index].x1));
  });

  it('moves a pair no more than their overlap and the gap, half each', () => {
    const moves = separateBoxes([box(0, 0, 100, 14), box(95, 3, 100, 14)], 4);
    expect(moves).toEqual([
      { x: -4.5, y: 0 },
      { x: 4.5, y: 0 },
    ]);
  });
});
