import type { Element, ElementContent, Root } from 'hast';
import { describe, expect, it } from 'vitest';

import rehypeHeadingIds from './rehypeHeadingIds';

function element(tagName: string, children: ElementContent[], properties: Element['properties'] = {}): Element {
  return { type: 'element', tagName, properties, children };
}

const text = (value: string): ElementContent => ({ type: 'text', value });

function ids(tree: Root): unknown[] {
  const found: unknown[] = [];
  const walk = (node: Root | ElementContent) => {
    if (node.type === 'element' && /^h[1-6]$/.test(node.tagName)) found.push(node.properties.id);
    if ('children' in node) node.children.forEach((child) => walk(child as ElementContent));
  };
  walk(tree);
  return found;
}

describe('rehypeHeadingIds', () => {
  it('numbers headings in document order wherever they sit, from a fresh counter per run', () => {
    const build = (): Root => ({
      type: 'root',
      children: [
        element('h1', [text('Intro')]),
        element('blockquote', [element('h2', [text('Intro')])]),
        element('ul', [element('li', [element('h3', [element('code', [text('Intro')])])])]),
        element('aside', [element('div', [element('h4', [text('Note')])])]),
        element('section', [element('h2', [text('Footnotes')], { id: 'footnote-label', className: ['sr-only'] })]),
        element('h2', [text('Intro '), { type: 'raw', value: '<b>' } as unknown as ElementContent, text('x')]),
        element('p', [text('# not a heading')]),
      ],
    });
    const transform = rehypeHeadingIds();
    const first = build();
    transform(first);
    expect(ids(first)).toEqual(['intro', 'intro-2', 'intro-3', 'note', 'footnotes', 'intro-bx']);
    const second = build();
    transform(second);
    expect(ids(second)).toEqual(ids(first));
  });
});
