import type { Element, Root, RootContent } from 'hast';

import { hastText } from './hastText';
import { HeadingCounter, slugify } from './slugify';

const HEADING_TAGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);

// Headings only ever sit in these (quotes, lists, the footnote section, callout
// boxes); paragraphs, tables, code and KaTeX's deep markup never hold one, so
// the walk does not enter them.
const HEADING_CONTAINERS = new Set(['blockquote', 'ul', 'ol', 'li', 'section', 'div', 'aside']);

function numberHeadings(children: RootContent[], counter: HeadingCounter) {
  for (const child of children) {
    if (child.type !== 'element') continue;
    if (HEADING_TAGS.has(child.tagName)) numberHeading(child, counter);
    else if (HEADING_CONTAINERS.has(child.tagName)) numberHeadings(child.children, counter);
  }
}

function numberHeading(heading: Element, counter: HeadingCounter) {
  heading.properties = { ...heading.properties, id: counter.nextId(slugify(hastText(heading))) };
}

/**
 * Gives every heading its id in one pass over the finished tree, in document
 * order, from a fresh counter. Numbering here rather than in the renderer
 * keeps the ids independent of how often React renders a heading (StrictMode
 * renders twice), so the view, the table of contents and a wiki link's
 * heading scroll always agree.
 */
export default function rehypeHeadingIds() {
  return (tree: Root) => {
    numberHeadings(tree.children, new HeadingCounter());
  };
}
