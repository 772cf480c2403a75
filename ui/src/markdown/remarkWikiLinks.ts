// Turns `[[target#heading|alias]]` in Markdown text into link nodes whose
// address carries the wiki-link payload. Runs first in the view's chain, so
// it sees text before the other transforms and never inside links or code.
import type { Link, Nodes, Parent, PhrasingContent, Root, Text } from 'mdast';

import { encodeWikiLinkHref, parseWikiLinkInner } from './wikiLinks';

export interface WikiLinkMatch {
  /** Index of the first "[". */
  start: number;
  /** Index just past the last "]". */
  end: number;
  /** The text between the brackets. */
  inner: string;
}

const CLOSE = 0x5d; // ]
const OPEN = 0x5b; // [
const LINE_FEED = 0x0a;

/**
 * The non-overlapping, left-to-right matches of `\[\[([^\]\n]+)]]`.
 *
 * The regular expression retries the whole inner run from every "[", which is
 * quadratic on a long line of "[" (a pasted table or a minified file). The
 * run after a "[[" always stops at the first "]" or line feed, and that stop
 * only moves forward as the scan does, so one cursor finds it for every start
 * in linear time with the same matches.
 */
export function findWikiLinkMatches(text: string): WikiLinkMatch[] {
  const matches: WikiLinkMatch[] = [];
  const length = text.length;
  let stop = 0;
  let start = 0;
  while (start + 1 < length) {
    if (text.charCodeAt(start) !== OPEN || text.charCodeAt(start + 1) !== OPEN) {
      start += 1;
      continue;
    }
    const innerStart = start + 2;
    if (stop < innerStart) stop = innerStart;
    while (stop < length) {
      const code = text.charCodeAt(stop);
      if (code === CLOSE || code === LINE_FEED) break;
      stop += 1;
    }
    if (stop > innerStart && text.charCodeAt(stop) === CLOSE && text.charCodeAt(stop + 1) === CLOSE) {
      matches.push({ start, end: stop + 2, inner: text.slice(innerStart, stop) });
      start = stop + 2;
    } else {
      start += 1;
    }
  }
  return matches;
}

function textNode(value: string): Text {
  return { type: 'text', value };
}

function linkNode(url: string, label: string): Link {
  return { type: 'link', url, title: null, children: [textNode(label)] };
}

/** The `text` and `link` nodes that `text` splits into; a text without a match comes back whole. */
export function splitWikiLinks(text: string): Array<Text | Link> {
  const nodes: Array<Text | Link> = [];
  let cursor = 0;
  for (const match of findWikiLinkMatches(text)) {
    if (match.start > cursor) nodes.push(textNode(text.slice(cursor, match.start)));
    const parsed = parseWikiLinkInner(match.inner);
    nodes.push(parsed ? linkNode(encodeWikiLinkHref(parsed.payload), parsed.label) : textNode(text.slice(match.start, match.end)));
    cursor = match.end;
  }
  if (cursor < text.length || nodes.length === 0) nodes.push(textNode(text.slice(cursor)));
  return nodes;
}

const OPAQUE_TYPES = new Set(['link', 'code', 'inlineCode']);

/** Rewrites the subtree of `node` in place; links and code are left as they are. */
export function transformWikiLinks(node: Nodes): void {
  if (!('children' in node) || node.children.length === 0 || OPAQUE_TYPES.has(node.type)) return;
  const parent = node as Parent;
  const children: Nodes[] = [];
  for (const child of parent.children as Nodes[]) {
    if (child.type === 'text' && child.value.includes('[[')) {
      children.push(...splitWikiLinks(child.value));
    } else {
      transformWikiLinks(child);
      children.push(child);
    }
  }
  parent.children = children as PhrasingContent[];
}

export default function remarkWikiLinks() {
  return (tree: Root) => {
    transformWikiLinks(tree);
  };
}
