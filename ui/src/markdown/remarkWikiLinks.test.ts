import type { BlockContent, Nodes, Root } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';

import remarkWikiLinks, { type WikiLinkNode, transformWikiLinks } from './remarkWikiLinks';
import { decodeWikiLinkHref } from './wikiLinks';

function transform(markdown: string): Root {
  const processor = unified().use(remarkParse).use(remarkWikiLinks).use(remarkGfm).use(remarkMath);
  return processor.runSync(processor.parse(markdown)) as Root;
}

interface Found {
  label: string;
  target: string;
  heading: string | null;
  parent: string;
}

/** The chips of a tree in document order; iterative, as trees in these tests may be very deep. */
function chips(tree: Root): Found[] {
  type Walked = { type: string; children?: unknown[]; url?: string };
  const found: Found[] = [];
  const pending: Array<[Walked, string]> = [[tree, 'root']];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [node, parent] = next;
    const payload = node.type === 'link' && node.url ? decodeWikiLinkHref(node.url) : null;
    if (payload) {
      const label = (node.children as Array<{ value: string }>).map((child) => child.value).join('');
      found.push({ label, ...payload, parent });
      continue;
    }
    const children = (node.children ?? []) as Walked[];
    for (let index = children.length - 1; index >= 0; index -= 1) pending.push([children[index], node.type]);
  }
  return found;
}

describe('remarkWikiLinks', () => {
  it.each([
    ['# [[Page]] heading', 'heading'],
    ['| a |\n| - |\n| [[Page]] |', 'tableCell'],
    ['- [[Page]]', 'paragraph'],
    ['> [!tip] [[Page]]', 'paragraph'],
    ['Text[^1]\n\n[^1]: See [[Page]]', 'paragraph'],
    ['**[[Page]]**', 'strong'],
  ])('makes a chip in %j', (markdown, parent) => {
    expect(chips(transform(markdown))).toEqual([{ label: 'Page', target: 'Page', heading: null, parent }]);
  });

  it.each([
    ['inline code', '`[[Page]]`'],
    ['inline code that opens first and closes after', '`a [[Page]] b`'],
    ['inline maths', '$a [[Page]]$'],
    ['a code block', '```\n[[Page]]\n```'],
    ['an indented code block', '    [[Page]]'],
    ['a block of HTML', '<div>\n[[Page]]\n</div>'],
    ['an inline tag', '<span title="[[Page]]">x</span>'],
    ['an autolink', '<https://example.com/[[Page]]>'],
    ['the text of a link', '[see [[Page]]](https://example.com)'],
    ['the text of an image', '![see [[Page]]](picture.png)'],
    ['a link broken across lines', '[[Pa\nge]]'],
    ['a closing bracket inside', '[[a]b]]'],
    ['an empty target and heading', '[[#]] [[ | x]] [[ ]]'],
    ['escaped brackets', '\\[\\[Page\\]\\] and \\[[Page]] and [\\[Page]]'],
    ['brackets written as character references', '&#91;&#91;Page]]'],
  ])('leaves %s literal', (_name, markdown) => {
    expect(chips(transform(markdown))).toEqual([]);
  });

  it.each([
    ['inline code', '[[a `b` c]]', 'a `b` c'],
    ['emphasis', '[[a *b* c]]', 'a *b* c'],
    ['a web address', '[[www.example.com]]', 'www.example.com'],
    ['an unmatched backtick', '[[a `b]] c', 'a `b'],
  ])('reads a wiki link holding %s whole', (_name, markdown, target) => {
    expect(chips(transform(markdown)).map((chip) => chip.target)).toEqual([target]);
  });

  it.each([
    ['a backtick that closes nothing', '`a [[Page]]'],
    ['a link bracket around it', '[see [[Page]]'],
    ['a callout marker and a link after it', '> [!tip] use [[Page]] or [git](https://example.com)'],
    ['a link right after it', '[[Page]](other.md)'],
  ])('makes a chip next to %s', (_name, markdown) => {
    expect(chips(transform(markdown)).map((chip) => chip.target)).toEqual(['Page']);
  });

  // A failed scan is remembered so that a long run of brackets is read once;
  // a link after the point where that scan failed must still be found.
  it.each([
    ['a run of openers closed by a lone bracket', `${'[['.repeat(2000)}] [[Page]]`, ['Page']],
    ['a run of openers before a lone close', `${'['.repeat(3001)} x ] [[Page]]`, ['Page']],
    ['a lone close right before a link', '[[a]b]] [[Page]] [[b]x [[c]]', ['Page', 'c']],
    ['openers inside an earlier link', '[[[[Page]]', ['[[Page']],
    ['a run on the line above', `${'[['.repeat(500)}\n[[Page]]`, ['Page']],
    ['a run in the cell before', `| a | b |\n| - | - |\n| ${'[['.repeat(300)} | [[Page]] |`, ['Page']],
  ])('after %s, reads what follows', (_name, markdown, targets) => {
    expect(chips(transform(markdown)).map((chip) => chip.target)).toEqual(targets);
  });

  it('reads an escaped bar in a table cell as the alias bar', () => {
    const found = chips(transform('| a |\n| - |\n| [[Table view\\|Table]] |'));
    expect(found).toEqual([{ label: 'Table', target: 'Table view', heading: null, parent: 'tableCell' }]);
  });

  it('keeps the exclamation mark in front of an embed', () => {
    const tree = transform('![[Picture.png]] and ![[ ]]');
    expect(chips(tree).map((chip) => chip.label)).toEqual(['Picture.png']);
    const paragraph = tree.children[0] as { children: Array<{ type: string; value?: string }> };
    expect(paragraph.children[0]).toEqual({ type: 'text', value: '!' });
    const rest = paragraph.children.slice(2).map((child) => ({ type: child.type, value: child.value }));
    expect(rest).toEqual([{ type: 'text', value: ' and ' }, { type: 'text', value: '![[ ]]' }]);
  });

  it('shows a wiki link inside a link as it was written', () => {
    const tree = transform('[see [[Page|p]]](https://example.com)');
    const link = (tree.children[0] as { children: Array<{ children: Array<{ value: string }> }> }).children[0];
    expect(link.children.map((child) => child.value).join('')).toBe('see [[Page|p]]');
  });

  it('takes a hand-written wiki-link address as is', () => {
    const href = 'orvane-wiki:' + encodeURIComponent('{"target":"Note","heading":"H"}');
    expect(chips(transform(`[label](${href})`))).toEqual([{ label: 'label', target: 'Note', heading: 'H', parent: 'paragraph' }]);
  });
});

describe('transformWikiLinks on deep trees', () => {
  it('walks 20,000 nested block quotes without running out of stack', () => {
    const depth = 20_000;
    const wikiLink: WikiLinkNode = { type: 'wikiLink', value: '[[Deep]]', inner: 'Deep', embed: false };
    let node: Nodes = { type: 'paragraph', children: [{ type: 'text', value: 'see ' }, wikiLink] };
    for (let level = 0; level < depth; level += 1) node = { type: 'blockquote', children: [node as BlockContent] };
    const root: Root = { type: 'root', children: [node as BlockContent] };
    transformWikiLinks(root);
    expect(chips(root).map((chip) => chip.target)).toEqual(['Deep']);
  });
});
