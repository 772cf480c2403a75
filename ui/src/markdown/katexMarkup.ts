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

// KaTeX writes each formula twice over: MathML for assistive technology
// (with the source as its annotation) and the HTML that is drawn.
const MATHML = /<span class="katex-mathml">[\s\S]*?<\/math><\/span>/g;

/** The text a reader sees of a piece of markup: a formula once, as drawn. */
export function shownMarkupText(markup: string): string {
  return markupText(markup.replace(MATHML, ''));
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

/** Why a formula too large to typeset shows as its source. */
export const FORMULA_TOO_LARGE = '公式过长，以源码显示';

/**
 * The most markup the page takes for one formula. The page sets a formula's
 * markup and lays it out in one go, most of the time going on the style and
 * layout of its elements, and a display formula stays on one line however
 * long it is. In the window a formula stalls the page some 0.3 s at this
 * size and 0.5 s from about 200 KB on. Real formulas stay well under it:
 * maths comes to 65 to 100 bytes of markup a byte of source, and the longest
 * formulas of a whole textbook are under 1 KB.
 */
export const MAX_FORMULA_MARKUP = 128 * 1024;

/**
 * The most source the worker typesets for one formula. Even text set in a
 * formula comes to some 9 bytes of markup a byte, so a longer one gives more
 * markup than the page takes, and typesetting it would hold up the rest of
 * the note (for seconds at 100 KB) only for the markup to be thrown away.
 */
export const MAX_FORMULA_SOURCE = 16 * 1024;

/**
 * At most this much of a display formula's source goes into one element when
 * it is shown as its source. Top-level pieces go into boxes of their own, so
 * an unclosed `$$` that took the rest of a long note is laid out a box at a
 * time, as the page does with any long text, and never all at once.
 */
export const SOURCE_PIECE_SIZE = 16 * 1024;

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** The source in pieces, each cut after a line break where there is one, and never inside a character. */
function sourcePieces(source: string): string[] {
  const pieces: string[] = [];
  for (let start = 0; start < source.length || pieces.length === 0; ) {
    let end = Math.min(source.length, start + SOURCE_PIECE_SIZE);
    if (end < source.length) {
      const lineBreak = source.lastIndexOf('\n', end - 1);
      if (lineBreak > start) end = lineBreak + 1;
      else if (isHighSurrogate(source.charCodeAt(end - 1))) end -= 1;
    }
    pieces.push(source.slice(start, end));
    start = end;
  }
  return pieces;
}

function sourceElement(text: string, style: string, error: unknown): Element {
  return {
    type: 'element',
    tagName: 'span',
    properties: { className: ['katex-error'], style, title: String(error) },
    children: [{ type: 'text', value: text }],
  };
}

/**
 * A formula KaTeX cannot render, or one too large to typeset, as its own
 * source text in KaTeX's error class and colour, with the error or the reason
 * as its title. Built here instead of taken from KaTeX's error markup, which
 * holds the word "undefined" in place of any source with an accented i (ì, í,
 * î, ï), so a display block that ran on to the end of a note would take the
 * rest of the note with it. Display maths stays a block of its own (a long
 * one a run of blocks that read as one) and keeps its line breaks; inline
 * maths stays inline.
 */
export function formulaFallback(source: string, displayMode: boolean, error: unknown): Element[] {
  if (!displayMode) return [sourceElement(source, `color:${FORMULA_ERROR_COLOR}`, error)];
  const pieces = sourcePieces(source);
  return pieces.map((piece, index) => {
    const margin = `${index === 0 ? '1em' : '0'} 0 ${index === pieces.length - 1 ? '1em' : '0'}`;
    return sourceElement(piece, `color:${FORMULA_ERROR_COLOR};display:block;margin:${margin};white-space:pre-wrap`, error);
  });
}

/**
 * A formula too large to typeset, as its source. Red source reads as a
 * formula with a mistake in it, so a display formula says why above it, as
 * a document shown as plain text does; inline, the reason is the title.
 */
function tooLargeFallback(source: string, displayMode: boolean): Element[] {
  const pieces = formulaFallback(source, displayMode, FORMULA_TOO_LARGE);
  if (!displayMode) return pieces;
  const note: Element = {
    type: 'element',
    tagName: 'p',
    properties: { role: 'note', className: ['text-xs', 'text-muted'] },
    children: [{ type: 'text', value: FORMULA_TOO_LARGE }],
  };
  return [note, ...pieces];
}

/**
 * One formula as KaTeX's markup, or its source shown as it stands: when KaTeX
 * rejects it, or when it is too large to lay out without freezing the window.
 */
export function renderFormula(value: string, displayMode: boolean): Array<ElementContent | MarkupNode> {
  // A fenced block's text ends in the line feed before its closing fence.
  const source = displayMode ? value.replace(/\n$/, '') : value;
  if (value.length > MAX_FORMULA_SOURCE) return tooLargeFallback(source, displayMode);
  let markup: string;
  try {
    markup = katex.renderToString(value, { displayMode, throwOnError: true });
  } catch (error) {
    return formulaFallback(source, displayMode, error);
  }
  return markup.length > MAX_FORMULA_MARKUP ? tooLargeFallback(source, displayMode) : [markupNode(markup)];
}

/**
 * Inline maths, display maths and fenced `math` blocks become KaTeX markup,
 * as rehype-katex with its default options renders them: a `math` code block
 * and its `pre` are replaced together and always shown as display maths.
 * A formula KaTeX rejects, or one too large to lay out at once, shows its
 * source (see `formulaFallback`).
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
            const nodes = renderFormula(toText(child, { whitespace: 'pre' }), true);
            children.splice(index, 1, ...(nodes as RootContent[]));
            index += nodes.length - 1;
            continue;
          }
        }
        if (isMathCode(child)) {
          const nodes = renderFormula(toText(child, { whitespace: 'pre' }), classesOf(child).includes('math-display'));
          children.splice(index, 1, ...(nodes as RootContent[]));
          index += nodes.length - 1;
          continue;
        }
        pending.push(child);
      }
    }
  };
}
