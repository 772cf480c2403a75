import type { Nodes } from 'hast';

import { isMarkupNode, markupText, shownMarkupText } from './katexMarkup';

interface RawNode {
  type: 'raw';
  value: string;
  data?: unknown;
}

type TextSource = Nodes | RawNode;

/**
 * The text a hast node renders as: text and raw HTML (which the view shows as
 * text) in order, elements entered, and the text content of finished markup
 * such as a formula. The same text childrenText gives for the
 * rendered children, so ids computed on the tree match the rendered headings.
 * The walk keeps its own stack, so a document nested thousands of levels deep
 * cannot exhaust the engine's.
 */
export function hastText(node: TextSource): string {
  return collectText(node, markupText);
}

/**
 * The text a reader sees of a hast node: as hastText, but a formula counts
 * once, as drawn, where its markup text holds it up to three times.
 */
export function hastShownText(node: TextSource): string {
  return collectText(node, shownMarkupText);
}

function collectText(node: TextSource, textOfMarkup: (markup: string) => string): string {
  let text = '';
  const pending: TextSource[] = [node];
  while (pending.length > 0) {
    const current = pending.pop()!;
    if (current.type === 'raw' && isMarkupNode(current)) {
      text += textOfMarkup(current.value);
    } else if (current.type === 'text' || current.type === 'raw') {
      text += current.value;
    } else if (current.type === 'element' || current.type === 'root') {
      for (let index = current.children.length - 1; index >= 0; index -= 1) pending.push(current.children[index] as TextSource);
    }
  }
  return text;
}
