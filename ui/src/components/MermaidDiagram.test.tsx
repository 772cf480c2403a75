import { act, cleanup, render, waitFor } from '@testing-library/react';
import { selection } from 'd3-selection';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { useThemeStore } from '../stores/themeStore';
import { applyTheme } from '../theme/applyTheme';
import { BUILT_IN_THEMES } from '../theme/themes';
import { MermaidDiagram } from './MermaidDiagram';

const mermaidMock = vi.hoisted(() => ({ initialize: vi.fn(), render: vi.fn() }));
vi.mock('mermaid', () => ({ default: mermaidMock }));

const themeOf = (appearance: 'light' | 'dark') => BUILT_IN_THEMES.find((theme) => theme.appearance === appearance)!;

function switchTheme(appearance: 'light' | 'dark') {
  const theme = themeOf(appearance);
  act(() => {
    applyTheme(theme);
    useThemeStore.setState({ theme });
  });
}

beforeEach(() => {
  mermaidMock.initialize.mockReset();
  mermaidMock.render.mockReset();
  let drawing = 0;
  // As mermaid does, the element id goes into the SVG's id, its style rules and its marker references.
  mermaidMock.render.mockImplementation(async (id: string) => ({
    svg: `<svg id="${id}" data-drawing="${(drawing += 1)}"><style>#${id} .node{fill:red}</style><marker id="${id}_end"></marker><path marker-end="url(#${id}_end)"></path></svg>`,
  }));
  switchTheme('light');
});
afterEach(cleanup);

describe('MermaidDiagram', () => {
  it('draws the diagram again in the dark theme after a switch, and takes the light drawing back', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  Light-->Dark" />);
    const drawing = () => container.querySelector('.markdown-diagram svg')?.getAttribute('data-drawing');
    await waitFor(() => expect(drawing()).toBe('1'));
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'default' }));

    switchTheme('dark');
    await waitFor(() => expect(drawing()).toBe('2'));
    expect(mermaidMock.initialize).toHaveBeenLastCalledWith(expect.objectContaining({ theme: 'dark' }));
    expect(mermaidMock.render.mock.calls.map(([id]) => id)).toEqual([
      mermaidMock.render.mock.calls[0][0],
      mermaidMock.render.mock.calls[0][0],
    ]);

    switchTheme('light');
    await waitFor(() => expect(drawing()).toBe('1'));
    expect(mermaidMock.render).toHaveBeenCalledTimes(2);
  });

  it('does not draw again for a theme of the same appearance', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  Same-->Appearance" />);
    await waitFor(() => expect(container.querySelector('.markdown-diagram svg')).not.toBeNull());
    const otherLight = { ...themeOf('light'), id: 'custom-light' };
    act(() => useThemeStore.setState({ theme: otherLight }));
    await act(async () => {});
    expect(mermaidMock.render).toHaveBeenCalledTimes(1);
  });

  it('keeps the rules of a diagram being drawn from becoming a sheet of the page', async () => {
    // As mermaid does: the SVG goes into a box of its own at once, its rules after a pause.
    const sheetsWhileDrawn: Array<CSSStyleSheet | null> = [];
    mermaidMock.render.mockImplementationOnce(async (id: string) => {
      const box = document.createElement('div');
      box.id = `d${id}`;
      box.innerHTML = `<svg id="${id}"><g class="node"></g></svg>`;
      document.body.appendChild(box);
      await Promise.resolve();
      const svg = box.querySelector('svg')!;
      const style = document.createElement('style');
      style.innerHTML = `#${id} .node{fill:navy}`;
      svg.insertBefore(style, svg.firstChild);
      sheetsWhileDrawn.push(style.sheet);
      const svgText = box.innerHTML;
      box.remove();
      return { svg: svgText };
    });
    const { container } = render(<MermaidDiagram source="graph TD\n  Held-->Rules" />);
    await waitFor(() => expect(container.querySelector('.markdown-diagram svg')).not.toBeNull());
    expect(sheetsWhileDrawn).toEqual([null]);
    const svg = container.querySelector('.markdown-diagram svg')!;
    expect(svg.querySelector('style')).toBeNull();
    expect(getComputedStyle(svg.querySelector('.node')!).fill).toBe('rgb(0, 0, 128)');
  });

  it('gives node tooltips the transitions they fade with once the library has loaded', async () => {
    const { container } = render(<MermaidDiagram source="graph TD\n  A-->B" />);
    await waitFor(() => expect(container.querySelector('.markdown-diagram svg')).not.toBeNull());
    expect(typeof (selection.prototype as { transition?: unknown }).transition).toBe('function');
  });

  it('puts a diagram met again on the page without drawing it, under its own element id', async () => {
    const bindFunctions = vi.fn();
    mermaidMock.render.mockImplementationOnce(async (id: string) => ({
      svg: `<svg id="${id}"><style>#${id} .node{fill:red}</style><marker id="${id}_end"></marker><path marker-end="url(#${id}_end)"></path></svg>`,
      bindFunctions,
    }));
    const source = 'graph LR\n  Twice-->Shown';
    const first = render(<MermaidDiagram source={source} />);
    await waitFor(() => expect(first.container.querySelector('svg')).not.toBeNull());
    // Two more of the same: the same note opened anew, or a block repeated.
    const again = render(
      <>
        <MermaidDiagram source={source} />
        <MermaidDiagram source={source} />
      </>,
    );
    await waitFor(() => expect(again.container.querySelectorAll('svg')).toHaveLength(2));
    expect(mermaidMock.render).toHaveBeenCalledTimes(1);

    const svgs = [first.container, again.container].flatMap((root) => [...root.querySelectorAll('svg')]);
    const ids = svgs.map((svg) => svg.id);
    expect(new Set(ids).size).toBe(3);
    // Their style rules, the same but for the id, are in one shared sheet.
    const sharedSheets = [...document.head.querySelectorAll('style[data-diagram-styles]')];
    expect(sharedSheets).toHaveLength(1);
    const styleKey = svgs[0].getAttribute('data-diagram-style');
    expect(sharedSheets[0].textContent!.split(' .node{fill:red}')).toHaveLength(2);
    expect(sharedSheets[0].textContent).toContain(`:is(svg[data-diagram-style="${styleKey}"], #orvane-diagram-style-${styleKey}) .node{fill:red}`);
    for (const svg of svgs) {
      expect(svg.querySelector('style')).toBeNull();
      expect(svg.getAttribute('data-diagram-style')).toBe(styleKey);
      expect(svg.querySelector('marker')!.id).toBe(`${svg.id}_end`);
      expect(svg.querySelector('path')!.getAttribute('marker-end')).toBe(`url(#${svg.id}_end)`);
    }
    // Tooltips are bound in every box the drawing went into.
    expect(bindFunctions.mock.calls.map(([element]) => element)).toEqual(
      [first.container, again.container].flatMap((root) => [...root.querySelectorAll('.markdown-diagram')]),
    );
  });

  it.each([
    ['an error', new Error('Parse error on line 2'), 'Parse error on line 2'],
    ['an error whose message names no line of the source', new Error('svg element not in render tree'), 'svg element not in render tree'],
    ['anything else', 'broken', 'Mermaid 图表渲染失败'],
  ])('shows the failure, then the source as written, when drawing throws %s', async (_, failure, message) => {
    mermaidMock.render.mockRejectedValueOnce(failure);
    // Indents, an empty line and trailing blanks are the user's and stay.
    const source = `flowchart LR\n  First[FirstNodeMark] --> Second\n\n    Second -->  \n  ${message}`;
    const { container } = render(<MermaidDiagram source={source} />);
    await waitFor(() => expect(container.querySelector('pre.markdown-diagram-error')).not.toBeNull());
    expect(container.querySelector('pre.markdown-diagram-error')!.textContent).toBe(`${message}\n\n${source}`);
    expect(container.querySelector('.markdown-diagram')).toBeNull();
  });

  it('never draws a diagram that left before its turn', async () => {
    const { unmount } = render(<MermaidDiagram source="graph TD\n  Left-->Early" />);
    unmount();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(mermaidMock.render).not.toHaveBeenCalled();
  });
});

describe('what drawing a diagram leaves in the page body', () => {
  const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';

  type Outcome = 'drawn' | 'parse error' | 'measurement error' | 'thrown at once';

  /**
   * Draws as mermaid 11 does: the SVG goes into a box of its own at the end of
   * the body, a tooltip element shared by every diagram comes on first use,
   * and the box is taken away only when the drawing succeeds. A parse error
   * leaves the box holding the error picture; a failed text measurement also
   * leaves its own SVG in the body.
   */
  function drawLikeMermaid(outcome: Outcome, release: Promise<void> = Promise.resolve()) {
    return (id: string) => {
      if (outcome === 'thrown at once') throw new Error('Loading error.');
      document.getElementById(`d${id}`)?.remove();
      const box = document.createElement('div');
      box.id = `d${id}`;
      box.innerHTML = `<svg id="${id}"><g></g></svg>`;
      document.body.appendChild(box);
      return (async () => {
        await release;
        if (!document.querySelector('.mermaidTooltip')) {
          const tooltip = document.createElement('div');
          tooltip.className = 'mermaidTooltip';
          document.body.appendChild(tooltip);
        }
        if (outcome === 'measurement error') {
          document.body.appendChild(document.createElementNS(SVG_NAMESPACE, 'svg'));
          throw new Error('svg element not in render tree');
        }
        if (outcome === 'parse error') {
          box.querySelector('svg')!.innerHTML = '<text>Syntax error in text</text>';
          throw new Error('Parse error on line 7:');
        }
        const svg = box.innerHTML;
        box.remove();
        return { svg };
      })();
    };
  }

  const bodyNow = () => [...document.body.children].map((element) => `${element.localName}#${element.id}.${element.className}`);
  const settled = (container: HTMLElement) =>
    waitFor(() => expect(container.querySelector('.markdown-diagram svg, pre.markdown-diagram-error')).not.toBeNull());

  // Each case starts from an empty body, whatever an earlier one left there.
  afterEach(() => document.body.replaceChildren());

  it.each<[string, Outcome, number, string[]]>([
    // A drawing is kept, so the same note opened again is not drawn again.
    ['it is drawn', 'drawn', 1, ['div#.mermaidTooltip']],
    // A failure is never kept: each opening draws it again.
    ['it fails to parse', 'parse error', 4, ['div#.mermaidTooltip']],
    ['a text measurement fails', 'measurement error', 4, ['div#.mermaidTooltip']],
    ['the library fails before making its box', 'thrown at once', 4, []],
  ])('holds nothing of the drawing once %s, however often its note is opened', async (_, outcome, drawnTimes, body) => {
    mermaidMock.render.mockImplementation(drawLikeMermaid(outcome));
    for (let opened = 0; opened < 4; opened += 1) {
      const { container } = render(<MermaidDiagram source={`flowchart LR\n  A[${outcome}] -->`} />);
      await settled(container);
      cleanup();
    }
    expect(mermaidMock.render).toHaveBeenCalledTimes(drawnTimes);
    expect(bodyNow()).toEqual(body);
  });

  it('holds nothing of a failed drawing whose diagram left while it was drawn', async () => {
    let release!: () => void;
    mermaidMock.render.mockImplementation(drawLikeMermaid('parse error', new Promise<void>((resolve) => (release = resolve))));
    const { unmount } = render(<MermaidDiagram source={'flowchart LR\n  Left[While drawn] -->'} />);
    await waitFor(() => expect(mermaidMock.render).toHaveBeenCalledTimes(1));
    const [id] = mermaidMock.render.mock.calls[0] as [string];
    expect(document.getElementById(`d${id}`)).not.toBeNull();
    unmount();
    release();
    await waitFor(() => expect(document.getElementById(`d${id}`)).toBeNull());
    cleanup();
    expect(bodyNow()).toEqual(['div#.mermaidTooltip']);
  });
});
