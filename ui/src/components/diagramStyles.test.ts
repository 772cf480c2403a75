import { describe, expect, it } from 'vitest';

import { holdDrawingStyle, shareDiagramStyle } from './diagramStyles';

function drawnSvg(id: string, rules: string): SVGSVGElement {
  const template = document.createElement('template');
  template.innerHTML = `<svg id="${id}"><style>${rules}</style><g class="node"></g></svg>`;
  const svg = template.content.querySelector('svg')!;
  document.body.appendChild(svg);
  return svg;
}

const sharedText = () => document.head.querySelector('style[data-diagram-styles]')?.textContent ?? '';

describe('shareDiagramStyle', () => {
  it('moves rules that differ only by the id into one shared set, with an id’s weight kept', () => {
    const first = drawnSvg('mermaid-r1', '#mermaid-r1 .node{fill:teal}#mermaid-r1 .label>span{color:teal}');
    const second = drawnSvg('mermaid-r12', '#mermaid-r12 .node{fill:teal}#mermaid-r12 .label>span{color:teal}');
    shareDiagramStyle(first);
    shareDiagramStyle(second);
    const key = first.getAttribute('data-diagram-style');
    expect(key).not.toBeNull();
    expect(second.getAttribute('data-diagram-style')).toBe(key);
    expect([first, second].map((svg) => svg.querySelector('style'))).toEqual([null, null]);
    expect(sharedText().split('fill:teal')).toHaveLength(2);
    expect(sharedText()).toContain(`:is(svg[data-diagram-style="${key}"], #orvane-diagram-style-${key}) .label>span{color:teal}`);
    expect(getComputedStyle(second.querySelector('.node')!).fill).toBe('rgb(0, 128, 128)');
  });

  it('leaves rules that name the drawing’s own parts inside it', () => {
    const svg = drawnSvg('mermaid-r3', '#mermaid-r3 .node{filter:url(#mermaid-r3-drop-shadow)}');
    shareDiagramStyle(svg);
    expect(svg.hasAttribute('data-diagram-style')).toBe(false);
    expect(svg.querySelector('style')!.textContent).toBe('#mermaid-r3 .node{filter:url(#mermaid-r3-drop-shadow)}');
    expect(sharedText()).not.toContain('drop-shadow');
  });
});

describe('holdDrawingStyle', () => {
  /** As mermaid draws: its SVG in a box of its own in the page, its rules put in as a <style> element. */
  function drawInPage(id: string, rules: string) {
    const box = document.createElement('div');
    box.id = `d${id}`;
    box.innerHTML = `<svg id="${id}"><g class="node"></g></svg>`;
    document.body.appendChild(box);
    const svg = box.querySelector('svg')!;
    holdDrawingStyle(svg);
    const style = document.createElement('style');
    style.innerHTML = rules;
    svg.insertBefore(style, svg.firstChild);
    return { box, svg, style };
  }

  /** The drawing as written out and put on the page. */
  function placed(box: HTMLElement): SVGSVGElement {
    const template = document.createElement('template');
    template.innerHTML = box.innerHTML;
    box.remove();
    const svg = template.content.querySelector('svg')!;
    shareDiagramStyle(svg);
    document.body.appendChild(svg);
    return svg;
  }

  it('keeps shareable rules from becoming a sheet of the page while still applying them to the drawing', () => {
    const sheets = document.styleSheets.length;
    const { box, svg, style } = drawInPage('mermaid-h1', '#mermaid-h1 .node{fill:olive}');
    expect(style.sheet).toBeNull();
    expect(document.styleSheets.length).toBeLessThanOrEqual(sheets + 1);
    expect(sharedText()).toContain('fill:olive');
    // Measured while drawn, the parts wear the rules they will be shown with.
    expect(getComputedStyle(svg.querySelector('.node')!).fill).toBe('rgb(128, 128, 0)');

    const shown = placed(box);
    expect(shown.querySelector('style')).toBeNull();
    expect(shown.getAttribute('data-diagram-style')).toBe(svg.getAttribute('data-diagram-style'));
    expect(getComputedStyle(shown.querySelector('.node')!).fill).toBe('rgb(128, 128, 0)');
  });

  it('lets rules that cannot be shared take effect inside the drawing, both while drawn and when shown', () => {
    const rules = '#mermaid-h2 .node{fill:url(#mermaid-h2-gradient)}';
    const { box, svg, style } = drawInPage('mermaid-h2', rules);
    expect(style.sheet).not.toBeNull();
    expect(svg.hasAttribute('data-diagram-style')).toBe(false);

    const shown = placed(box);
    const kept = shown.querySelector('style')!;
    expect(kept.textContent).toBe(rules);
    expect(kept.sheet).not.toBeNull();
  });
});
