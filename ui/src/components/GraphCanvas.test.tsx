import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { KnowledgeGraph, ThemeDefinition } from '../ipc/types';

interface FakeCore {
  options: Record<string, unknown>;
  handlers: Map<string, (event: { target: { id(): string } }) => void>;
  destroyed: boolean;
  refits: unknown[][];
  /** What happened to the graph after it was created, in order. */
  steps: string[];
  added: number;
  rendered: () => void;
  /** The zoom cytoscape would not pass, now and at each fit. */
  maxZoom: number;
  fitLimits: number[];
  zoom: number;
  nodes?: FakeNode[];
}

interface FakeNode {
  place: { x: number; y: number };
  position(to?: { x: number; y: number }): { x: number; y: number };
  shift(): void;
  boundingBox(): { x1: number; y1: number; x2: number; y2: number; w: number; h: number };
}

function fakeNode(place: { x: number; y: number }, index: number): FakeNode {
  const node: FakeNode = {
    place,
    position: (to) => {
      if (to) node.place = { ...to };
      return node.place;
    },
    shift: () => {},
    // Far apart: the labels never need moving.
    boundingBox: () => ({ x1: index * 1000, y1: 0, x2: index * 1000 + 10, y2: 10, w: 10, h: 10 }),
  };
  return node;
}

const cores: FakeCore[] = [];
let afterAdd: (() => void) | null = null;
/** The zoom each fit comes to, in turn; 1 once they are used up. */
let fitZooms: number[] = [];
/** Where the fake layout puts the node of a graph the nth time it runs. */
let placedAt = 0;
vi.mock('cytoscape', () => ({
  default: (options: Record<string, unknown>) => {
    const core: FakeCore = {
      options,
      handlers: new Map(),
      destroyed: false,
      refits: [],
      steps: [],
      added: 0,
      rendered: () => {},
      maxZoom: options.maxZoom as number,
      fitLimits: [],
      zoom: 1,
      nodes: ((options.elements as Array<{ group?: string; data: { source?: string } }> | undefined) ?? [])
        .filter((element) => element.data.source === undefined)
        .map((_, index) => fakeNode({ x: placedAt, y: 0 }, index)),
    };
    cores.push(core);
    return {
      on: (event: string, selector: string, handler: (event: { target: { id(): string } }) => void) =>
        core.handlers.set(`${event} ${selector}`, handler),
      one: (event: string, handler: () => void) => {
        if (event === 'render') core.rendered = handler;
      },
      notifications: (enabled: boolean) => core.steps.push(`notifications ${enabled}`),
      notify: (event: string) => core.steps.push(`notify ${event}`),
      add: (elements: unknown[]) => {
        core.steps.push(`add ${elements.length}`);
        core.added += elements.length;
        afterAdd?.();
        const styled = elements.map(() => ({ numericStyle: () => core.steps.push('styled') }));
        return { forEach: (visit: (element: (typeof styled)[number]) => void) => styled.forEach(visit) };
      },
      layout: (options: { name: string; fit: boolean }) => ({
        run: () => {
          core.steps.push(`layout ${options.name}${options.fit ? ' fitted' : ''}`);
          placedAt += 1;
          for (const node of core.nodes ?? []) node.place = { x: placedAt, y: 0 };
        },
      }),
      elements: () => ({
        length: core.added,
        slice: (start: number, end: number) => ({
          boundingBox: () => core.steps.push(`measure ${Math.min(end, core.added) - start}`),
        }),
      }),
      destroy: () => {
        core.destroyed = true;
      },
      resize: () => core.refits.push(['resize']),
      nodes: () => {
        const nodes = core.nodes ?? [];
        return { map: <T,>(visit: (node: FakeNode) => T) => nodes.map(visit), forEach: (visit: (node: FakeNode, index: number) => void) => nodes.forEach(visit) };
      },
      zoom: () => core.zoom,
      maxZoom: (zoom: number) => {
        core.maxZoom = zoom;
      },
      fit: (...args: unknown[]) => {
        core.zoom = fitZooms.shift() ?? 1;
        core.refits.push(['fit', ...args]);
        core.steps.push(`fit ${args[1]}`);
        core.fitLimits.push(core.maxZoom);
      },
    };
  },
}));

const { ELEMENTS_PER_STEP, FIT_MAX_ZOOM, GraphCanvas } = await import('./GraphCanvas');

function theme(primary: number): ThemeDefinition {
  const grey: [number, number, number] = [9, 9, 9];
  return {
    schemaVersion: 1,
    id: `t${primary}`,
    name: 'T',
    appearance: 'light',
    tokens: { canvas: grey, panel: grey, surface: grey, border: grey, primary: [primary, 0, 0], muted: grey, foreground: grey },
  };
}

const DATA: KnowledgeGraph = {
  nodes: [
    { id: 'a', label: 'A', relativePath: 'a.md', degree: 1, isCenter: true },
    { id: 'b', label: 'B', relativePath: 'b.md', degree: 1, isCenter: false },
  ],
  edges: [{ id: 'a->b', source: 'a', target: 'b', referenceCount: 2 }],
  truncated: false,
};

const settle = () => act(async () => {});

beforeEach(() => {
  cores.length = 0;
  afterAdd = null;
  fitZooms = [];
  placedAt = 0;
});
afterEach(cleanup);

describe('GraphCanvas', () => {
  it('builds the graph with the settings and reports tapped nodes', async () => {
    const onNodeSelect = vi.fn();
    const { getByLabelText } = render(<GraphCanvas data={DATA} theme={theme(1)} onNodeSelect={onNodeSelect} />);
    await settle();
    expect(cores).toHaveLength(1);
    const { options } = cores[0];
    expect(options.container).toBe(getByLabelText('文档关系图谱'));
    expect(options).toMatchObject({ minZoom: 0.15, maxZoom: 3, wheelSensitivity: 0.18 });
    // Laid out in place, then fitted by the canvas itself.
    expect(options.layout).toMatchObject({ name: 'circle', animate: false, fit: false, padding: 48 });
    expect(cores[0].refits).toEqual([['fit', undefined, 48]]);
    expect((options.elements as Array<{ data: { id: string } }>).map((element) => element.data.id)).toEqual(['a', 'b', 'a->b']);

    const tap = cores[0].handlers.get('tap node')!;
    tap({ target: { id: () => 'b' } });
    tap({ target: { id: () => 'missing' } });
    expect(onNodeSelect.mock.calls).toEqual([[DATA.nodes[1]]]);
  });

  it('rebuilds in the new colours on a theme change and destroys what it built', async () => {
    const onNodeSelect = vi.fn();
    const { rerender, unmount } = render(<GraphCanvas data={DATA} theme={theme(1)} onNodeSelect={onNodeSelect} />);
    await settle();
    rerender(<GraphCanvas data={DATA} theme={theme(200)} onNodeSelect={onNodeSelect} />);
    await settle();
    expect(cores.map((core) => core.destroyed)).toEqual([true, false]);
    const style = cores[1].options.style as Array<{ selector: string; style: Record<string, unknown> }>;
    expect(style[1].style['background-color']).toBe('rgb(200,0,0)');
    unmount();
    expect(cores[1].destroyed).toBe(true);
  });

  it('builds nothing when it has gone before the library arrived', async () => {
    const { unmount } = render(<GraphCanvas data={DATA} theme={theme(1)} onNodeSelect={vi.fn()} />);
    unmount();
    await settle();
    expect(cores).toHaveLength(0);
  });

  it('fits the graph into its box again when the window is resized, until it goes', async () => {
    const { unmount } = render(<GraphCanvas data={DATA} theme={theme(1)} onNodeSelect={() => {}} />);
    await settle();
    window.dispatchEvent(new Event('resize'));
    expect(cores[0].refits).toEqual([['fit', undefined, 48], ['resize'], ['fit', undefined, 48]]);
    unmount();
    window.dispatchEvent(new Event('resize'));
    expect(cores[0].refits).toHaveLength(3);
  });

  it.each([
    ['small', DATA],
    [
      'large',
      {
        nodes: Array.from({ length: ELEMENTS_PER_STEP + 1 }, (_, i) => ({ id: `n${i}`, label: '', relativePath: '', degree: 0, isCenter: false })),
        edges: [],
        truncated: false,
      },
    ],
  ])('never fits a %s graph nearer than the fit limit, built or resized, and leaves the wheel its own', async (_case, data) => {
    render(<GraphCanvas data={data} theme={theme(1)} onNodeSelect={() => {}} />);
    await vi.waitFor(() => expect(cores[0]?.fitLimits).toHaveLength(1));
    window.dispatchEvent(new Event('resize'));
    expect(cores[0].fitLimits).toEqual([FIT_MAX_ZOOM, FIT_MAX_ZOOM]);
    expect(FIT_MAX_ZOOM).toBeLessThan(3);
    expect(cores[0].maxZoom).toBe(3);
  });

  it('fills a large graph in slices with the renderer quiet, then lays it out and fits it once', async () => {
    const count = ELEMENTS_PER_STEP + 100;
    const data: KnowledgeGraph = {
      nodes: Array.from({ length: count }, (_, i) => ({ id: `n${i}`, label: `N${i}`, relativePath: `n${i}.md`, degree: 1, isCenter: false })),
      edges: [{ id: 'n0->n1', source: 'n0', target: 'n1', referenceCount: 1 }],
      truncated: false,
    };
    const { getByLabelText } = render(<GraphCanvas data={data} theme={theme(1)} onNodeSelect={vi.fn()} />);
    const canvas = getByLabelText('文档关系图谱');
    expect(canvas.dataset.layout).toBe('running');
    await vi.waitFor(() => expect(cores[0]?.steps.at(-1)).toBe('notify viewport'));
    const { options, steps } = cores[0];
    expect(options).toMatchObject({ minZoom: 0.15, maxZoom: 3, wheelSensitivity: 0.18, textureOnViewport: true });
    expect(options.elements).toBeUndefined();
    // Each slice styled as it is added, then placed, measured and fitted before the renderer hears of anything.
    expect(steps.filter((step) => step !== 'styled')).toEqual([
      'notifications false',
      `add ${ELEMENTS_PER_STEP}`,
      `add ${count + 1 - ELEMENTS_PER_STEP}`,
      'layout concentric',
      `measure ${ELEMENTS_PER_STEP}`,
      `measure ${count + 1 - ELEMENTS_PER_STEP}`,
      'fit 48',
      'notifications true',
      'notify add',
      'notify viewport',
    ]);
    expect(steps.indexOf(`add ${count + 1 - ELEMENTS_PER_STEP}`)).toBe(2 + ELEMENTS_PER_STEP);
    expect(steps.filter((step) => step === 'styled')).toHaveLength(count + 1);
    expect(canvas.dataset.layout).toBe('running');
    cores[0].rendered();
    expect(canvas.dataset.layout).toBe('done');
  });

  it('stops filling a large graph when it has gone', async () => {
    const data: KnowledgeGraph = {
      nodes: Array.from({ length: 3 * ELEMENTS_PER_STEP }, (_, i) => ({ id: `n${i}`, label: '', relativePath: '', degree: 0, isCenter: false })),
      edges: [],
      truncated: false,
    };
    const { unmount } = render(<GraphCanvas data={data} theme={theme(1)} onNodeSelect={vi.fn()} />);
    afterAdd = unmount;
    await vi.waitFor(() => expect(cores[0]?.destroyed).toBe(true));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(cores[0].steps.filter((step) => step !== 'styled')).toEqual(['notifications false', `add ${ELEMENTS_PER_STEP}`]);
  });

  describe('a graph of a few notes whose fit would hide its labels', () => {
    const few: KnowledgeGraph = {
      nodes: ['a', 'b', 'c', 'd', 'e'].map((id, index) => ({ id, label: `A long name ${id}`, relativePath: `${id}.md`, degree: 1, isCenter: index === 0 })),
      edges: [{ id: 'a->b', source: 'a', target: 'b', referenceCount: 1 }],
      truncated: false,
    };
    const layouts = (core: FakeCore) => core.steps.filter((step) => step.startsWith('layout'));

    it('is laid out again until the labels show', async () => {
      fitZooms = [0.5, 0.55, 0.7];
      render(<GraphCanvas data={few} theme={theme(1)} onNodeSelect={() => {}} />);
      await settle();
      expect(layouts(cores[0])).toEqual(['layout cose', 'layout cose']);
      expect(cores[0].zoom).toBe(0.7);
    });

    it('keeps the placing that fits nearest when no attempt shows the labels', async () => {
      fitZooms = [0.5, 0.58, 0.52, 0.4, 0.58];
      render(<GraphCanvas data={few} theme={theme(1)} onNodeSelect={() => {}} />);
      await settle();
      expect(layouts(cores[0])).toHaveLength(3);
      // The first layout run again placed the nodes at 1.
      expect(cores[0].nodes!.map((node) => node.place.x)).toEqual([1, 1, 1, 1, 1]);
      expect(cores[0].zoom).toBe(0.58);
    });

    it('is laid out once when the first fit shows the labels', async () => {
      fitZooms = [0.8];
      render(<GraphCanvas data={few} theme={theme(1)} onNodeSelect={() => {}} />);
      await settle();
      expect(layouts(cores[0])).toEqual([]);
    });
  });
});
