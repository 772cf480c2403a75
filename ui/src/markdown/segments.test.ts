import { describe, expect, it } from 'vitest';

import { FIRST_SEGMENT_SIZE, SECOND_SEGMENT_SIZE, SEGMENT_SIZE, splitSegments } from './segments';

const filler = (size: number) => `${'Some words of filler text. '.repeat(Math.ceil(size / 27)).slice(0, size)}\n\n`;

/** Where the second segment starts, for a document whose first segment could end inside `block`. */
function secondStart(block: string, after: string): string | undefined {
  return [...splitSegments(`${filler(FIRST_SEGMENT_SIZE - 5)}${block}${after}${filler(100)}`)][1];
}

describe('splitSegments', () => {
  it('gives the text back whole when joined, with a small first segment', () => {
    const text = filler(FIRST_SEGMENT_SIZE) + Array.from({ length: 200 }, () => filler(1000)).join('');
    const segments = [...splitSegments(text)];
    expect(segments.join('')).toBe(text);
    expect(segments.length).toBeGreaterThan(2);
    expect(segments[0].length).toBeLessThan(FIRST_SEGMENT_SIZE + 2000);
    expect(segments[1].length).toBeGreaterThanOrEqual(SECOND_SEGMENT_SIZE);
    expect(segments[1].length).toBeLessThan(SEGMENT_SIZE);
    expect(segments[2].length).toBeGreaterThanOrEqual(SEGMENT_SIZE);
  });

  it('leaves short documents and documents with definitions whole', () => {
    const long = filler(FIRST_SEGMENT_SIZE * 4);
    expect([...splitSegments('# Short\n')]).toEqual(['# Short\n']);
    expect([...splitSegments(`${long}[ref]: https://example.org\n\n${long}`)]).toHaveLength(1);
    expect([...splitSegments(`${long}[^1]: A note.\n\n${long}`)]).toHaveLength(1);
  });

  it.each([
    ['a paragraph', 'A paragraph of some length.\n\n', 'Next paragraph.\n'],
    ['a heading', 'A paragraph of some length.\n\n', '# Heading\n'],
    ['a quote', 'A paragraph of some length.\n\n', '> Quote\n'],
    ['after a closed fence', '```\ncode\n\nmore\n```\n\n', 'Next paragraph.\n'],
    ['after closed maths', '$$\nx\n\ny\n$$\n\n', 'Next paragraph.\n'],
    ['after maths closed on its last line', '$$x\n\ny$$\n\n', 'Next paragraph.\n'],
    ['after a one-line formula', '$$x^2$$\n\n', 'Next paragraph.\n'],
    ['after a closed comment', '<!--\n\nnote\n-->\n\n', 'Next paragraph.\n'],
  ])('cuts before %s after a blank line', (_name, block, after) => {
    expect(secondStart(block, after)?.startsWith(after)).toBe(true);
  });

  it.each([
    ['a list item', '- an item of the list\n\n', '- next item\n'],
    ['an ordered item', '1. an item of the list\n\n', '2) next\n'],
    ['an indented line', '- an item of the list\n\n', '  continued item\n'],
    ['a line inside a fence', '```js\ncode\n\n', 'Next paragraph.\n```\n'],
    ['a line inside a tilde fence', '~~~\ncode\n\n', '```\nNext paragraph.\n~~~\n'],
    ['a line inside display maths', '$$\nx\n\n', 'Next paragraph.\n$$\n'],
    ['a line inside maths opened with text', '$$\\begin{aligned}\nx\n\n', 'Next paragraph.\n\\end{aligned}$$\n'],
    ['a line inside an HTML block', '<pre>\n\n', 'Next paragraph.\n</pre>\n'],
    ['a line inside a comment', '<!--\n\n', 'Next paragraph.\n-->\n'],
  ])('does not cut before %s', (_name, block, after) => {
    const second = secondStart(block, after);
    expect(second === undefined || !second.startsWith(after)).toBe(true);
  });
});
