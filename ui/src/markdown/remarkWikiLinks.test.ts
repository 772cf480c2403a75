import type { Root } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';

import remarkWikiLinks, { findWikiLinkMatches, splitWikiLinks } from './remarkWikiLinks';
import { decodeWikiLinkHref } from './wikiLinks';

const WIKI_LINK_PATTERN = /\[\[([^\]\n]+)]]/g;

function regexMatches(text: string) {
  return [...text.matchAll(WIKI_LINK_PATTERN)].map((match) => ({
    start: match.index!,
    end: match.index! + match[0].length,
    inner: match[1],
  }));
}

describe('findWikiLinkMatches', () => {
  it.each([
    ['[[Page]]'],
    ['a [[b]] c [[d]]'],
    ['[[[a]]'],
    ['[[[[a]]]]'],
    ['[[a]b]]'],
    ['[[a\nb]]'],
    ['[[]]'],
    ['[[a]]]]'],
    ['[[a] ]]'],
    ['[[ [[a]]'],
    ['[[a]] [[ ]]'],
    ['[['],
    [']]'],
    ['[[a'],
    ['x[[a]'],
    ['![[Picture.png]]'],
  ])('finds what the regular expression finds in %j', (text) => {
    expect(findWikiLinkMatches(text)).toEqual(regexMatches(text));
  });

  it('agrees with the regular expression on random texts of brackets', () => {
    const alphabet = ['[', '[', ']', ']', 'a', '\n', '|', '#', ' '];
    let seed = 7;
    const next = () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed;
    };
    for (let round = 0; round < 3000; round += 1) {
      const length = next() % 24;
      let text = '';
      for (let i = 0; i < length; i += 1) text += alphabet[next() % alphabet.length];
      expect(findWikiLinkMatches(text), JSON.stringify(text)).toEqual(regexMatches(text));
    }
  });

  it('stays correct on a long line of opening brackets', () => {
    const text = '['.repeat(50_000) + 'x]]';
    expect(findWikiLinkMatches(text)).toEqual([{ start: 0, end: text.length, inner: '['.repeat(49_998) + 'x' }]);
    expect(findWikiLinkMatches('['.repeat(50_000))).toEqual([]);
  });
});

describe('splitWikiLinks', () => {
  it('splits text around chips and keeps unparsable matches literal', () => {
    const nodes = splitWikiLinks('see [[Page#Setup]] and [[ | x]] end');
    expect(nodes.map((node) => node.type)).toEqual(['text', 'link', 'text', 'text', 'text']);
    expect(nodes[0]).toEqual({ type: 'text', value: 'see ' });
    expect(nodes[1]).toMatchObject({ type: 'link', title: null, children: [{ type: 'text', value: 'Page#Setup' }] });
    expect(decodeWikiLinkHref((nodes[1] as { url: string }).url)).toEqual({ target: 'Page', heading: 'Setup' });
    expect(nodes.slice(2)).toEqual([
      { type: 'text', value: ' and ' },
      { type: 'text', value: '[[ | x]]' },
      { type: 'text', value: ' end' },
    ]);
  });

  it('gives a text without a match back as one node', () => {
    expect(splitWikiLinks('[[a]b]]')).toEqual([{ type: 'text', value: '[[a]b]]' }]);
  });
});

function transform(markdown: string): Root {
  const processor = unified().use(remarkParse).use(remarkWikiLinks).use(remarkGfm);
  return processor.runSync(processor.parse(markdown)) as Root;
}

interface Found {
  label: string;
  target: string;
  heading: string | null;
  parent: string;
}

function chips(tree: Root): Found[] {
  const found: Found[] = [];
  const walk = (node: { type: string; children?: unknown[]; url?: string }, parent: string) => {
    if (node.type === 'link' && node.url) {
      const payload = decodeWikiLinkHref(node.url);
      if (payload) {
        const label = (node.children as Array<{ value: string }>).map((child) => child.value).join('');
        found.push({ label, ...payload, parent });
        return;
      }
    }
    for (const child of node.children ?? []) walk(child as typeof node, node.type);
  };
  walk(tree, 'root');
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
    ['a code block', '```\n[[Page]]\n```'],
    ['an indented code block', '    [[Page]]'],
    ['the text of a link', '[see [[Page]]](https://example.com)'],
    ['a link broken across lines', '[[Pa\nge]]'],
    ['an inner text with emphasis', '[[a *b* c]]'],
    ['an inner text with code', '[[a `b` c]]'],
    ['a closing bracket inside', '[[a]b]]'],
    ['an empty target and heading', '[[#]] [[ | x]] [[ ]]'],
  ])('leaves %s literal', (_name, markdown) => {
    expect(chips(transform(markdown))).toEqual([]);
  });

  it('keeps the exclamation mark in front of an embed and resolves escaped brackets', () => {
    const tree = transform('![[Picture.png]] and \\[\\[Page]]');
    expect(chips(tree).map((chip) => chip.label)).toEqual(['Picture.png', 'Page']);
    const paragraph = tree.children[0] as { children: Array<{ type: string; value?: string }> };
    expect(paragraph.children[0]).toEqual({ type: 'text', value: '!' });
  });

  it('takes a hand-written wiki-link address as is', () => {
    const href = 'orvane-wiki:' + encodeURIComponent('{"target":"Note","heading":"H"}');
    expect(chips(transform(`[label](${href})`))).toEqual([{ label: 'label', target: 'Note', heading: 'H', parent: 'paragraph' }]);
  });
});
