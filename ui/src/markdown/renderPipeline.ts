// The document pipeline: parse, the Markdown-tree plug-ins, the HTML tree,
// maths, highlighting, heading ids, then the view's shape written out as HTML
// in parts. It runs in the rendering worker; nothing here touches the page.
import type { Root, RootContent } from 'hast';
import rehypeHighlight from 'rehype-highlight';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified, type Processor } from 'unified';

import rehypeHeadingIds from './rehypeHeadingIds';
import rehypeKatexMarkup from './katexMarkup';
import remarkDisplayMath from './displayMath';
import remarkCallouts from './remarkCallouts';
import remarkWikiLinks from './remarkWikiLinks';
import { FIRST_SEGMENT_SIZE, growLimit, splitSegments } from './segments';
import { HeadingCounter } from './slugify';
import { blockToHtml, calloutLookup, emptyPart, shapeBlock, type CalloutMarkup, type MarkupPart } from './viewMarkup';

/**
 * About this much HTML goes into one part, and so into one box of the page.
 * Small enough that setting and laying out one box stays well under a
 * frame budget even for formula markup, which is dense in elements.
 */
export const PART_HTML_SIZE = 16 * 1024;

/**
 * About the longest the worker goes without sending anything. The page gives
 * up on a worker it has not heard from for its deadline, and nothing goes out
 * while a segment is parsed: on a busy machine a segment of full size can take
 * many seconds, so the next segment is cut to what fits this time, and what
 * is ready goes out once this time has passed since the last part.
 */
export const REPLY_INTERVAL_MS = 1000;

const BYTE_ORDER_MARK = 0xfeff;

/**
 * The limit of the next segment: the usual growth, but no more than the
 * previous segment's pace fits into the reply interval.
 */
function fitLimit(limit: number, length: number, elapsedMs: number): number {
  const grown = growLimit(limit);
  if (elapsedMs <= 0) return grown;
  const fitting = Math.floor((length * REPLY_INTERVAL_MS) / elapsedMs);
  return Math.max(FIRST_SEGMENT_SIZE, Math.min(grown, fitting));
}

/** Raw HTML in the document is shown as the text it is. */
function rehypeRawAsText() {
  return (tree: Root) => {
    const pending: Array<{ children: RootContent[] }> = [tree];
    while (pending.length > 0) {
      const parent = pending.pop()!;
      const children = parent.children;
      for (let index = 0; index < children.length; index += 1) {
        const child = children[index];
        if (child.type === 'raw') children[index] = { type: 'text', value: child.value };
        else if (child.type === 'element') pending.push(child as { children: RootContent[] });
      }
    }
  };
}

/**
 * One processor per rendering: wiki links, GFM, maths (display maths closed
 * at the end of a line too) and callouts on the Markdown tree; raw HTML as text, KaTeX, highlighting (no detection) and the
 * heading ids on the HTML tree, numbered through `counter` so a document
 * rendered in segments keeps the ids of one rendered whole.
 */
function createProcessor(callouts: readonly CalloutMarkup[], counter: HeadingCounter) {
  return unified()
    .use(remarkParse)
    .use([remarkWikiLinks, remarkGfm, remarkMath, remarkDisplayMath, remarkCallouts(callouts)])
    .use(remarkRehype, { allowDangerousHtml: true })
    .use(rehypeRawAsText)
    .use(rehypeKatexMarkup)
    .use(rehypeHighlight, { detect: false })
    .use(rehypeHeadingIds, { counter: () => counter }) as unknown as Processor<never, never, Root>;
}

export interface RenderRequest {
  content: string;
  callouts: readonly CalloutMarkup[];
}

/**
 * Renders the document segment by segment and hands each finished part to
 * `emit`. Between segments it awaits `pause`, which is where a newer request
 * can stop it: `pause` resolving to false ends the rendering.
 */
export async function renderDocument(
  { content, callouts }: RenderRequest,
  emit: (part: MarkupPart) => void,
  pause: () => Promise<boolean>,
): Promise<void> {
  const processor = createProcessor(callouts, new HeadingCounter());
  const lookup = calloutLookup(callouts);
  let part = emptyPart();
  let html: string[] = [];
  let size = 0;
  let emitted = 0;
  let emittedAt = performance.now();
  let segmentLength = 0;
  let segmentMs = 0;

  const flush = () => {
    part.html = html.join('');
    emit(part);
    emitted += 1;
    emittedAt = performance.now();
    part = emptyPart();
    html = [];
    size = 0;
  };

  const nextLimit = (limit: number) => fitLimit(limit, segmentLength, segmentMs);
  let segmentStart = 0;
  for (const segment of splitSegments(content, nextLimit)) {
    const started = performance.now();
    const tree = processor.runSync(processor.parse(segment), segment) as Root;
    // The reader drops a byte-order mark that opens its text and counts
    // positions from the character after it.
    const sourceStart = segmentStart + (segment.charCodeAt(0) === BYTE_ORDER_MARK ? 1 : 0);
    segmentStart += segment.length;
    for (const block of tree.children) {
      const markup = blockToHtml(shapeBlock(block, lookup, part, sourceStart));
      html.push(markup);
      size += markup.length;
      if (size >= PART_HTML_SIZE) flush();
    }
    // The first segment is small and goes out at once, so the top paints early.
    if (html.length > 0 && (emitted === 0 || performance.now() - emittedAt >= REPLY_INTERVAL_MS)) flush();
    segmentLength = segment.length;
    segmentMs = performance.now() - started;
    if (!(await pause())) return;
  }
  if (html.length > 0 || emitted === 0) flush();
}
