import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { KnowledgeGraph, ThemeDefinition } from '../ipc/types';

interface FakeCore {
  options: Record<string, unknown>;
  handlers: Map<string, (event: { target: { id(): string } }) => void>;
  destroyed: boolean;
  refits: unknown[][];
}

const cores: FakeCore[] = [];
vi.mock('cytoscape', () => ({
  default: (options: Record<string, unknown>) => {
    const core: FakeCore = { options, handlers: new Map(), destroyed: false, refits: [] };
    cores.push(core);
    return {
      on: (event: string, selector: string, handler: (event: { target: { id(): string } }) => void) =>
        core.handlers.set(`${event} ${selector}`, handler),
      destroy: () => {
        core.destroyed = true;
      },
      resize: () => core.refits.push(['resize']),
      fit: (...args: unknown[]) => core.refits.push(['fit', ...args]),
    };
  },
}));

const { GraphCanvas } = await import('./GraphCanvas');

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
    expect(options.layout).toMatchObject({ name: 'circle', animate: false, fit: true, padding: 48 });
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
    expect(cores[0].refits).toEqual([['resize'], ['fit', undefined, 48]]);
    unmount();
    window.dispatchEvent(new Event('resize'));
    expect(cores[0].refits).toHaveLength(2);
  });
});
