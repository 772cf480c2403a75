import { describe, expect, it } from 'vitest';

import { shareDiagramStyle } from './diagramStyles';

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
