import type { Element, Root } from 'hast';
import { visit } from 'unist-util-visit';

import { hastText } from './hastText';
import { HeadingCounter, slugify } from './slugify';

const HEADING_TAGS = new Set(['h1', 'h2', 'h3', 'h4', 'h5', 'h6']);

/**
 * Gives every heading its id in one pass over the finished tree, in document
 * order, from a fresh counter. Numbering here rather than in the renderer
 * keeps the ids independent of how often React renders a heading (StrictMode
 * renders twice), so the view, the table of contents and a wiki link's
 * heading scroll always agree.
 */
export default function rehypeHeadingIds() {
  return (tree: Root) => {
    const counter = new HeadingCounter();
    visit(tree, 'element', (node: Element) => {
      if (!HEADING_TAGS.has(node.tagName)) return;
      node.properties = { ...node.properties, id: counter.nextId(slugify(hastText(node))) };
    });
  };
}
