// Maths as KaTeX's own HTML string. The string goes into the page as it is:
// turning it back into a tree (and then into page elements) would need a DOM
// in the worker and costs more than KaTeX itself on formula-heavy documents.
import type { Element, ElementContent, Root, RootContent } from 'hast';
import { toText } from 'hast-util-to-text';
import katex from 'katex';

/** A node holding finished markup (KaTeX's, an icon) that the serializer writes out unchanged. */
export interface MarkupNode {
  type: 'raw';
  value: string;
  data: { markup: true };
}

export function markupNode(value: string): MarkupNode {
  return { type: 'raw', value, data: { markup: true } };
}

export function isMarkupNode(node: { type: string; data?: unknown }): node is MarkupNode {
  return node.type === 'raw' && (node.data as { markup?: boolean } | undefined)?.markup === true;
}

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

/** The text content of a piece of markup: tags dropped, character references decoded. */
export function markupText(markup: string): string {
  return markup.replace(/<[^>]*>/g, '').replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name: string) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name.toLowerCase()] ?? whole;
  });
}

function classesOf(element: Element): readonly unknown[] {
  return Array.isArray(element.properties.className) ? element.properties.className : [];
}

function isMathCode(element: Element): boolean {
  const classes = classesOf(element);
  return classes.includes('language-math') || classes.includes('math-display') || classes.includes('math-inline');
}

/** The colour KaTeX gives a formula it cannot render. */
export const FORMULA_ERROR_COLOR = '#cc0000';

/**
 * A formula KaTeX cannot render, as its own source text in KaTeX's error
 * class and colour, with the error as its title. Built here instead of taken
 * from KaTeX's error markup, which holds the word "undefined" in place of any
 * source with an accented i (ì, í, î, ï), so a display block that ran on to
 * the end of a note would take the rest of the note with it. Display maths
 * stays a block of its own and keeps its line breaks; inline maths stays
 * inline.
 */
export function formulaFallback(source: string, displayMode: boolean, error: unknown): Element {
  const style = displayMode
    ? `color:${FORMULA_ERROR_COLOR};display:block;margin:1em 0;white-space:pre-wrap`
    : `color:${FORMULA_ERROR_COLOR}`;
  return {
    type: 'element',
    tagName: 'span',
    properties: { className: ['katex-error'], style, title: String(error) },
    children: [{ type: 'text', value: source }],
  };
}

/** One formula as KaTeX's markup, or, when KaTeX rejects it, its source shown as it stands. */
export function renderFormula(value: string, displayMode: boolean): ElementContent | MarkupNode {
  try {
    return markupNode(katex.renderToString(value, { displayMode, throwOnError: true }));
  } catch (error) {
    // A fenced block's text ends in the line feed before its closing fence.
    return formulaFallback(displayMode ? value.replace(/\n$/, '') : value, displayMode, error);
  }
}

/**
 * Inline maths, display maths and fenced `math` blocks become KaTeX markup,
 * as rehype-katex with its default options renders them: a `math` code block
 * and its `pre` are replaced together and always shown as display maths.
 * A formula KaTeX rejects shows its source (see `formulaFallback`).
 */
export default function rehypeKatexMarkup() {
  return (tree: Root) => {
    const pending: Array<Root | Element> = [tree];
    while (pending.length > 0) {
      const parent = pending.pop()!;
      const children = parent.children as Array<RootContent | MarkupNode>;
      for (let index = 0; index < children.length; index += 1) {
        const child = children[index];
        if (child.type !== 'element') continue;
        if (child.tagName === 'pre') {
          const code = child.children.find(
            (inner): inner is Element => inner.type === 'element' && inner.tagName === 'code' && classesOf(inner).includes('language-math'),
          );
          if (code) {
            const value = toText(child, { whitespace: 'pre' });
            children[index] = renderFormula(value, true) as RootContent;
            continue;
          }
        }
        if (isMathCode(child)) {
          children[index] = renderFormula(toText(child, { whitespace: 'pre' }), classesOf(child).includes('math-display')) as RootContent;
          continue;
        }
        pending.push(child);
      }
    }
  };
}
