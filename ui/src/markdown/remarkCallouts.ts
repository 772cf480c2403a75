// Marks blockquotes that open with `[!id] title` for a callout type of an
// enabled plugin. The marks travel to the HTML element as properties, where
// the view's blockquote renderer finds the definition again by exact id.
import type { Blockquote, Nodes, Root } from 'mdast';

import type { CalloutContribution } from '../ipc/types';

export const CALLOUT_MARKER = /^\[!([a-z0-9-]+)\][ \t]*([^\n]*)\n?/i;

/** Lower-cased id to definition; a later definition of the same id wins. */
export function buildMarkerLookup(callouts: readonly CalloutContribution[]): Map<string, CalloutContribution> {
  const lookup = new Map<string, CalloutContribution>();
  for (const definition of callouts) lookup.set(definition.id.toLowerCase(), definition);
  return lookup;
}

function markBlockquote(node: Blockquote, lookup: Map<string, CalloutContribution>): void {
  const paragraph = node.children[0];
  if (paragraph?.type !== 'paragraph') return;
  const text = paragraph.children[0];
  if (text?.type !== 'text' || typeof text.value !== 'string') return;
  const match = CALLOUT_MARKER.exec(text.value);
  if (!match) return;
  const definition = lookup.get(match[1].toLowerCase());
  if (!definition) return;

  const title = match[2].trim();
  const data = node.data ?? {};
  node.data = {
    ...data,
    hProperties: {
      ...data.hProperties,
      'data-callout-id': definition.id,
      'data-callout-title': title === '' ? definition.label : title,
    },
  };
  text.value = text.value.slice(match[0].length);
  if (text.value === '' && paragraph.children.length === 1) node.children.shift();
}

/**
 * Preorder, with an explicit stack so deep nesting cannot overflow the
 * engine's: an outer blockquote is marked, and its emptied paragraph dropped,
 * before its children (nested callouts included) are visited.
 */
function markBlockquotes(tree: Root, lookup: Map<string, CalloutContribution>): void {
  const pending: Nodes[] = [tree];
  while (pending.length > 0) {
    const node = pending.pop()!;
    if (node.type === 'blockquote') markBlockquote(node, lookup);
    if (!('children' in node)) continue;
    for (let index = node.children.length - 1; index >= 0; index -= 1) pending.push(node.children[index]);
  }
}

export default function remarkCallouts(callouts: readonly CalloutContribution[]) {
  const lookup = buildMarkerLookup(callouts);
  return function remarkCalloutsPlugin() {
    return (tree: Root) => {
      if (lookup.size === 0) return;
      markBlockquotes(tree, lookup);
    };
  };
}
