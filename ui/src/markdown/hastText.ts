import type { Nodes } from 'hast';

interface RawNode {
  type: 'raw';
  value: string;
}

/**
 * The text a hast node renders as: text and raw HTML (which the view shows as
 * text) in order, elements recursed. The same text childrenText gives for the
 * rendered children, so ids computed on the tree match the rendered headings.
 */
export function hastText(node: Nodes | RawNode): string {
  if (node.type === 'text' || node.type === 'raw') return node.value;
  if (node.type === 'element' || node.type === 'root') {
    let text = '';
    for (const child of node.children) text += hastText(child as Nodes);
    return text;
  }
  return '';
}
