import type { Blockquote, Root } from 'mdast';
import remarkParse from 'remark-parse';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';

import type { CalloutContribution } from '../ipc/types';
import remarkCallouts, { CALLOUT_MARKER, buildMarkerLookup } from './remarkCallouts';
import remarkWikiLinks from './remarkWikiLinks';

const TIP: CalloutContribution = { id: 'tip', label: 'Tip', icon: 'tip', color: [16, 185, 129] };
const WARN: CalloutContribution = { id: 'Warn-2', label: 'Careful', icon: 'warning', color: [245, 158, 11] };

function run(markdown: string, callouts: CalloutContribution[] = [TIP, WARN]): Root {
  const processor = unified().use(remarkParse).use(remarkWikiLinks).use(remarkCallouts(callouts));
  return processor.runSync(processor.parse(markdown)) as Root;
}

function quotes(tree: Root): Blockquote[] {
  const found: Blockquote[] = [];
  const walk = (node: { type: string; children?: unknown[] }) => {
    if (node.type === 'blockquote') found.push(node as Blockquote);
    for (const child of node.children ?? []) walk(child as typeof node);
  };
  walk(tree);
  return found;
}

function marks(node: Blockquote) {
  return node.data?.hProperties ?? null;
}

/** The blockquote's remaining content as plain text, block by block. */
function contentText(node: Blockquote): string[] {
  const text = (child: { value?: string; children?: unknown[] }): string =>
    child.value ?? (child.children ?? []).map((inner) => text(inner as typeof child)).join('');
  return node.children.map((child) => text(child as never));
}

describe('CALLOUT_MARKER', () => {
  it.each([
    ['[!tip] Title\nrest', 'tip', 'Title'],
    ['[!TIP]\t \tLoud', 'TIP', 'Loud'],
    ['[!a-1]', 'a-1', ''],
  ])('matches %j', (text, id, title) => {
    const match = CALLOUT_MARKER.exec(text);
    expect(match?.[1]).toBe(id);
    expect(match?.[2]).toBe(title);
  });

  it.each([['[! tip]'], ['[!tip title]'], ['Text [!tip]'], ['[!ti_p]'], ['[!]']])('does not match %j', (text) => {
    expect(CALLOUT_MARKER.test(text)).toBe(false);
  });
});

describe('remarkCallouts', () => {
  it.each([
    ['> [!tip]', 'Tip', []],
    ['> [!tip] Remember\n> Body text', 'Remember', ['Body text']],
    ['> [!tip] Remember\n>\n> Second paragraph', 'Remember', ['Second paragraph']],
    ['> [!TIP] Loud', 'Loud', []],
    ['> [!Tip]   Loud  ', 'Loud', []],
    ['> [!tip] See [[Page]]', 'See', ['Page']],
    ['> [!tip] Title with *stress*', 'Title with', ['stress']],
  ])('marks %j with its title and keeps the rest as content', (markdown, title, content) => {
    const [quote] = quotes(run(markdown));
    expect(marks(quote)).toEqual({ 'data-callout-id': 'tip', 'data-callout-title': title });
    expect(contentText(quote)).toEqual(content);
  });

  it('marks with the definition id itself, looked up without case', () => {
    const [quote] = quotes(run('> [!warn-2] x'));
    expect(marks(quote)).toEqual({ 'data-callout-id': 'Warn-2', 'data-callout-title': 'x' });
  });

  it.each([
    ['an unknown id', '> [!nope] Title'],
    ['a blank inside the marker', '> [! tip]'],
    ['text inside the marker', '> [!tip title]'],
    ['text before the marker', '> Text [!tip]'],
    ['a list first', '> - [!tip] x'],
    ['emphasis first', '> *[!tip]* x'],
  ])('leaves a blockquote with %s plain, marker visible', (_name, markdown) => {
    const before = run(markdown, []);
    const after = run(markdown);
    expect(after).toEqual(before);
    expect(quotes(after).map(marks)).toEqual([null]);
  });

  it('marks nothing without callout types', () => {
    expect(quotes(run('> [!tip] x', [])).map(marks)).toEqual([null]);
  });

  it('reaches callouts inside lists and inside other callouts, outer first', () => {
    const tree = run('- > [!tip] In a list\n\n> [!warn-2] Outer\n>\n> > [!tip] Inner\n> > body');
    expect(quotes(tree).map((quote) => marks(quote)?.['data-callout-title'])).toEqual(['In a list', 'Outer', 'Inner']);
    expect(contentText(quotes(tree)[2])).toEqual(['body']);
  });

  it('lets a later definition of the same lower-cased id win', () => {
    const other: CalloutContribution = { ...TIP, id: 'TIP', label: 'Other' };
    expect(buildMarkerLookup([TIP, other]).get('tip')).toBe(other);
    expect(marks(quotes(run('> [!tip]', [TIP, other]))[0])).toEqual({ 'data-callout-id': 'TIP', 'data-callout-title': 'Other' });
  });

  it('keeps data the blockquote already carries', () => {
    const tree = unified().use(remarkParse).parse('> [!tip] x') as Root;
    const quote = tree.children[0] as Blockquote;
    quote.data = { hProperties: { className: ['kept'] } };
    remarkCallouts([TIP])()(tree);
    expect(marks(quote)).toEqual({ className: ['kept'], 'data-callout-id': 'tip', 'data-callout-title': 'x' });
  });
});
