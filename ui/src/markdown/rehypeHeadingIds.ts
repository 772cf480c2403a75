import type { Element, Root, RootContent } from 'hast';

import { hastText } from './hastText';
import { HeadingCounter, slugify } from './slugify';

const HEADING_TAGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);

// Headings only ever sit in these (quotes, lists, the footnote section, callout
// boxes); paragraphs, tables, code and KaTeX's deep markup never hold one, so
// the walk does not enter them.
const HEADING_CONTAINERS = new Set(['blockquote', 'ul', 'ol', 'li', 'section', 'div', 'aside']);

/** Numbers the headings among `children` in document order, with an explicit stack. */
export function numberHeadings(children: RootContent[], counter: HeadingCounter) {
  const pending: RootContent[] = [];
  for (let index = children.length - 1; index >= 0; index -= 1) pending.push(children[index]);
  while (pending.length > 0) {
    const child = pending.pop()!;
    if (child.type !== 'element') continue;
    if (HEADING_TAGS.has(child.tagName)) {
      numberHeading(child, counter);
    } else if (HEADING_CONTAINERS.has(child.tagName)) {
      for (let index = child.children.length - 1; index >= 0; index -= 1) pending.push(child.children[index]);
    }
  }
}

function numberHeading(heading: Element, counter: HeadingCounter) {
  heading.properties = { ...heading.properties, id: counter.nextId(slugify(hastText(heading))) };
}

/**
 * Gives every heading its id in one pass over the finished tree, in document
 * order. Numbering here rather than in the renderer keeps the ids independent
 * of how often React renders a heading (StrictMode renders twice), so the
 * view, the table of contents and a wiki link's heading scroll always agree.
 * Without a counter every run starts a fresh one; a document rendered in
 * parts passes one counter through all of them.
 */
export default function rehypeHeadingIds(options?: { counter?: () => HeadingCounter }) {
  return (tree: Root) => {
    numberHeadings(tree.children, options?.counter?.() ?? new HeadingCounter());
  };
}
