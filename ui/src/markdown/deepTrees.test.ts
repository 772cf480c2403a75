// The page's own tree walks keep their own stacks: a document nested far
// deeper than the engine's call stack allows must not throw from them.
import type { Element, ElementContent, Root } from 'hast';
import type { Root as MdastRoot } from 'mdast';
import { createElement, type ReactNode } from 'react';
import { describe, expect, it } from 'vitest';

import { childrenText } from './childrenText';
import { hastText } from './hastText';
import rehypeHeadingIds from './rehypeHeadingIds';
import remarkCallouts from './remarkCallouts';

const DEPTH = 100_000;

function nestedHast(innermost: ElementContent): Element {
  let node: ElementContent = innermost;
  for (let level = 0; level < DEPTH; level += 1) node = { type: 'element', tagName: 'blockquote', properties: {}, children: [node] };
  return node as Element;
}

describe('tree walks on deep nesting', () => {
  it('reads the text of a deeply nested hast node', () => {
    expect(hastText(nestedHast({ type: 'text', value: 'deep' }))).toBe('deep');
  });

  it('numbers a heading inside deeply nested quotes', () => {
    const heading: Element = { type: 'element', tagName: 'h2', properties: {}, children: [{ type: 'text', value: 'Deep one' }] };
    const tree: Root = { type: 'root', children: [nestedHast(heading)] };
    rehypeHeadingIds()(tree);
    expect(heading.properties.id).toBe('deep-one');
  });

  it('reads the text of deeply nested rendered children', () => {
    let children: ReactNode = 'deep';
    for (let level = 0; level < DEPTH; level += 1) children = createElement('span', null, children, level === 0 ? '!' : null);
    expect(childrenText(children)).toBe('deep!');
  });

  it('marks a callout at the bottom of deeply nested quotes', () => {
    let node: MdastRoot['children'][number] = {
      type: 'blockquote',
      children: [{ type: 'paragraph', children: [{ type: 'text', value: '[!tip] Inner' }] }],
    };
    const innermost = node;
    for (let level = 0; level < DEPTH; level += 1) node = { type: 'blockquote', children: [node] };
    const tree: MdastRoot = { type: 'root', children: [node] };
    remarkCallouts([{ id: 'tip', label: 'Tip', icon: 'tip', color: [1, 2, 3] }])()(tree);
    expect(innermost.data?.hProperties).toMatchObject({ 'data-callout-id': 'tip', 'data-callout-title': 'Inner' });
  });
});
