import { useEffect, useId, useRef, useState } from 'react';

import { keepingPlace } from '../markdown/readingPlace';
import { useThemeStore } from '../stores/themeStore';
import { DrawingCache, drawingKey, svgUnderId, type Drawing } from './diagramCache';
import { diagramQueue } from './diagramQueue';
import { holdDrawingStyle, shareDiagramStyle } from './diagramStyles';

export interface MermaidDiagramProps {
  source: string;
}

const RENDER_FAILURE_TEXT = 'Mermaid 图表渲染失败';

/**
 * A diagram that could not be drawn. The library's message often names no
 * line of the source ("svg element not in render tree", a line and column
 * alone), so the source is shown under it: what the user wrote stays readable.
 */
interface DiagramFailure {
  message: string;
  source: string;
}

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

const drawings = new DrawingCache();
let initialisedTheme: string | null = null;

/** The drawing of the source in the theme: the one kept if there is one, else a new one. */
async function drawingOf(elementId: string, source: string, theme: string): Promise<Drawing> {
  const key = drawingKey(theme, source);
  const kept = drawings.get(key);
  if (kept) return kept;
  const { default: mermaid } = await loadMermaid();
  // Setting mermaid up again costs as much as drawing a small diagram; only
  // a change of theme calls for it.
  if (initialisedTheme !== theme) {
    mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: theme as 'dark' | 'default', fontFamily: 'inherit' });
    initialisedTheme = theme;
  }
  const bodyBefore = new Set(document.body.children);
  try {
    const rendering = mermaid.render(elementId, source);
    holdStyleOfDrawing(elementId);
    const { svg, bindFunctions } = await rendering;
    const drawing = { svg, elementId, bindFunctions };
    drawings.set(key, drawing);
    return drawing;
  } finally {
    removeDrawingLeftovers(elementId, bodyBefore);
  }
}

/**
 * Mermaid draws in a box of its own at the end of the page body and takes it
 * away only when the drawing succeeds; a failed one leaves it there with its
 * error picture, and a failed text measurement leaves its bare SVG beside it.
 * Each made the page taller than the window, and a scroll into view then
 * shifted the whole shell up. Only what mermaid itself puts there goes: its
 * box or frame for this drawing, and any SVG that came meanwhile (the page
 * never puts one into the body).
 */
function removeDrawingLeftovers(elementId: string, bodyBefore: ReadonlySet<Element>) {
  const boxes = new Set([`d${elementId}`, `i${elementId}`]);
  for (const element of [...document.body.children]) {
    if (bodyBefore.has(element)) continue;
    if (boxes.has(element.id) || element instanceof SVGSVGElement) element.remove();
  }
}

/**
 * Mermaid puts the SVG it draws into the page, in a box of its own, before
 * its first pause; its rules are kept from becoming a sheet of the page.
 * Found in no such box (another version of mermaid), the SVG is drawn as it is.
 */
function holdStyleOfDrawing(elementId: string) {
  const svg = document.getElementById(elementId);
  if (svg instanceof SVGSVGElement && svg.parentElement?.id === `d${elementId}`) holdDrawingStyle(svg);
}

/**
 * Puts the drawing into the container. A diagram above the view that grows
 * would push what is being read down; the reader's place is kept instead.
 */
function place(container: HTMLElement, drawing: Drawing, elementId: string) {
  // Parsed apart from the page, so its style element never takes effect there.
  const template = document.createElement('template');
  template.innerHTML = svgUnderId(drawing, elementId);
  const svg = template.content.querySelector('svg');
  if (svg) shareDiagramStyle(svg);
  keepingPlace(container, () => {
    container.replaceChildren(template.content);
    drawing.bindFunctions?.(container);
  });
}

export function MermaidDiagram({ source }: MermaidDiagramProps) {
  const elementId = `mermaid-${useId().replace(/[^a-zA-Z0-9-]/g, '')}`;
  const containerRef = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<DiagramFailure | null>(null);
  // Mermaid bakes its colours into the SVG, so a diagram is drawn again when
  // the applied theme turns between light and dark.
  const appearance = useThemeStore((state) => state.theme.appearance);

  useEffect(() => {
    const container = containerRef.current;
    // Shown as an error: there is nothing to draw into until the element is created anew.
    if (!container) return;
    let current = true;
    const leave = diagramQueue.add({
      element: container,
      run: async () => {
        try {
          // The theme as it is when the diagram's turn comes.
          const theme = document.documentElement.classList.contains('dark') ? 'dark' : 'default';
          const drawing = await drawingOf(elementId, source, theme);
          if (current && containerRef.current) place(containerRef.current, drawing, elementId);
        } catch (reason) {
          if (current) setFailure({ message: reason instanceof Error ? reason.message : RENDER_FAILURE_TEXT, source });
        }
      },
    });
    return () => {
      current = false;
      leave();
    };
  }, [source, elementId, appearance]);

  if (failure !== null) return <pre className="markdown-diagram-error">{`${failure.message}\n\n${failure.source}`}</pre>;
  return <div ref={containerRef} className="markdown-diagram" aria-label="Mermaid 图表" />;
}
