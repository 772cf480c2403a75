import type { Root, RootContent } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkMath from 'remark-math';
import remarkParse from 'remark-parse';
import { unified } from 'unified';
import { describe, expect, it } from 'vitest';

import remarkDisplayMath from './displayMath';
import remarkWikiLinks from './remarkWikiLinks';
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
    ['in a quote', '> [ref]: https://example.org'],
    ['in a list item', '- [ref]: https://example.org'],
    ['in a list item in a quote', '> 1. [ref]: https://example.org'],
    ['with its label over two lines', '[a long\nlabel]: https://example.org'],
    ['of a footnote in a list item', '- [^1]: A note.'],
  ])('leaves a document whole with a definition %s', (_name, definition) => {
    const long = filler(FIRST_SEGMENT_SIZE * 4);
    expect([...splitSegments(`${long}${definition}\n\n${long}`)]).toHaveLength(1);
  });

  // The reader drops a byte-order mark that starts the text, and reads what follows it as the first line.
  it.each([
    ['a footnote definition', '[^1]: The footnote, see [[Source]].'],
    ['a link definition', '[home]: https://example.org'],
    ['a definition in a quote', '> [home]: https://example.org'],
    ['a definition in a list item', '1. [^1]: A note.'],
  ])('leaves a document whole with %s right after a byte-order mark', (_name, definition) => {
    const long = filler(FIRST_SEGMENT_SIZE * 4);
    expect([...splitSegments(`\uFEFF${definition}\n\n${long}${long}`)]).toHaveLength(1);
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

// The reader as the rendering pipeline sets it up, up to the Markdown tree.
const reader = unified().use(remarkParse).use([remarkWikiLinks, remarkGfm, remarkMath, remarkDisplayMath]);

/** The top-level blocks that `markdown` reads into, without their positions. */
function blocksOf(markdown: string): RootContent[] {
  const tree = reader.runSync(reader.parse(markdown)) as Root;
  return JSON.parse(JSON.stringify(tree.children, (key, value) => (key === 'position' ? undefined : value)));
}

/** The blocks of `text` read segment by segment. */
function blocksInSegments(text: string): RootContent[] {
  return [...splitSegments(text)].flatMap(blocksOf);
}

/** Filler, then `shape` with its line marked `§` starting just past the first segment's size. */
function pastFirstSegment(shape: string): string {
  const [before, after] = shape.split('§');
  return filler(FIRST_SEGMENT_SIZE - before.length) + before + after;
}

/** `lines` lines made by `line`, a blank line after every tenth, enough to run past the first segment. */
function longRun(lines: number, line: (n: number) => string): string {
  return Array.from({ length: lines }, (_, n) => `${line(n)}${n % 10 === 9 ? '\n' : ''}`).join('\n');
}

describe('splitSegments, read as the reader reads', () => {
  it.each([
    ['a lone carriage return before $$', pastFirstSegment('Some text\r$$\nx^2 + y^2\n\n§z = 1\n$$\nENDMARK\n')],
    ['a byte-order mark before $$ on the first line', `\uFEFF$$\n${longRun(230, (n) => `a_{${n}} + b_{${n}} = c_{${n}}`)}\n$$\nENDMARK\n`],
    ['$$ alone inside an HTML block', pastFirstSegment('<div>\n$$\n</div>\n\n```\n$$\n\n§more code\n```\n\nENDMARK\n')],
    ['a byte-order mark before a fence', `\uFEFF\`\`\`\n${longRun(120, (n) => `line ${n} of the code`)}\n\`\`\`\nENDMARK\n`],
    ['a fence opened after a lone carriage return', pastFirstSegment('Some text\r```\ncode\n\n§more code\n```\n\nENDMARK\n')],
    ['a fence closed after a lone carriage return', pastFirstSegment('```\ncode\r```\n\nText.\n\n```\ncode\n\n§more code\n```\n\nENDMARK\n')],
    ['display maths with carriage returns alone', pastFirstSegment('$$\rx\r\r§y\r$$\r\rENDMARK\r')],
    ['display maths with CRLF line ends', pastFirstSegment('$$\r\nx\r\n\r\n§y\r\n$$\r\n\r\nENDMARK\r\n')],
    ['$$ inside an HTML block of a custom tag', pastFirstSegment('<my-note class="x">\n$$\n</my-note>\n\n```\n$$\n\n§more code\n```\n\nENDMARK\n')],
    ['$$ inside an HTML block opened in a list item', pastFirstSegment('- item\n\n  <div>\n  $$\n\n```\n$$\n\n§more code\n```\n\nENDMARK\n')],
    ['CDATA that ]]]> does not end', pastFirstSegment('<![CDATA[\n]]]>\n\n§still inside\n]]>\n\nENDMARK\n')],
    ['a fence inside a list item', pastFirstSegment('- item\n\n  ```\n  code\n\nAfter the list.\n\n```\ncode\n\n§more code\n```\n\nENDMARK\n')],
    ['an HTML block on a line lazily continuing a quote', pastFirstSegment('> quote\n<span>\n> $$\n\n```\n$$\n\n§more code\n```\n\nENDMARK\n')],
    ['a tag alone on its line over a delimiter row', pastFirstSegment('x\n<span>\n:-\n<!--\n\n```\n-->\n\n§[[Hidden]] is code\n```\n\nENDMARK\n')],
    ['a closing tag over a delimiter row of pipes', pastFirstSegment('x\n</span>\n-|\n<!--\n\n```\n-->\n\n§[[Hidden]] is code\n```\n\nENDMARK\n')],
    ['a tag with attributes over a delimiter row, then a fence', pastFirstSegment('x\n<b class="y">\n:-:\n```\n\n```\n\n§[[Hidden]] is code\n```\n\nENDMARK\n')],
    ['a closed tag over a delimiter row, then $$', pastFirstSegment('x\n<my-tag/>\n|-|\n$$\n\n$$\n\n§x^2\n$$\n\nENDMARK\n')],
    ['a byte-order mark before a footnote definition', `\uFEFF[^1]: The footnote, see [[Source]].\n\n${filler(FIRST_SEGMENT_SIZE)}A call[^1] at the end.\n\nENDMARK\n`],
    ['a byte-order mark before a link definition', `\uFEFF[home]: https://example.org\n\n${filler(FIRST_SEGMENT_SIZE)}A [link][home] at the end.\n\nENDMARK\n`],
    // Indented code runs on over blank lines, so a quote after them interrupts it, and its list items must be ones that may.
    ['a quote opening with an item numbered 2 after indented code', pastFirstSegment('    $ make build\n    $ make test\n\n§> 2. The second step, see [[Build notes]].\n\nENDMARK\n')],
    ['a quote opening with an empty item after indented code', pastFirstSegment('    code\n\n§> -\n>     indented, see [[A]]\n\nENDMARK\n')],
    ['a quote in a quote opening with an item after code indented by a tab', pastFirstSegment('\tcode\n\n\n§> > 3) x\n\nENDMARK\n')],
  ])('gives the blocks of the whole note with %s', (_name, note) => {
    const whole = blocksOf(note);
    expect(whole.at(-1)).toMatchObject({ type: 'paragraph', children: [{ type: 'text', value: 'ENDMARK' }] });
    expect(blocksInSegments(note)).toEqual(whole);
  });

  it.each([
    ['an HTML block that ended at a blank line', '<div>\n$$\n</div>\n\n', 'Next paragraph.\n'],
    ['a list whose item held a closed fence', '- item\n\n  ```\n  code\n\n  more\n  ```\n\n', 'Next paragraph.\n'],
    ['lines ended by carriage returns alone', 'A paragraph.\r\r', 'Next paragraph.\r'],
    ['lines ended by CRLF', '$$\r\nx\r\n\r\ny\r\n$$\r\n\r\n', 'Next paragraph.\r\n'],
  ])('still cuts after %s', (_name, block, after) => {
    expect(secondStart(block, after)?.startsWith(after)).toBe(true);
  });

  it('does not start a segment with a byte-order mark, which the reader would drop', () => {
    const second = secondStart('A paragraph.\n\n', '\uFEFF# Not a heading\n');
    expect(second === undefined || !second.startsWith('\uFEFF')).toBe(true);
  });
});

// Notes made of random lines from the shapes where the cutter and the reader
// could part, cut at every place the cutter allows once past the first
// segment: each must read into the blocks it reads into whole.
const LINE_SHAPES = [
  'text', '  ', '```', '~~~', '```js', '  ```', '````', '$$', '$$x', 'x$$', '$$x$$', '$$$', '  $$', '\t$$',
  '<div>', '</div>', '<div/>', '<!--', '-->', '<!-->', '<pre>', '</pre>', '<pre>x</pre>', '<?', '?>', '<?x?>', '<!X', '>',
  '<![CDATA[', ']]>', ']]]>', '<custom-tag>', '<a href="x">', '</x>', '<x-y', '<script>', '</script>',
  '- item', '1. item', '1) item', '2. item', '* item', '-', '> quote', '> > q', '  indented', '    code', '\t```', '>\t```',
  '-\t$$', ' - x', '\uFEFF$$', '\uFEFF```', '# H', '  - nested', '> ```', '- ```', '- $$', '> $$', '> <div>', '- <!--',
  '> - ```', '- > $$', 'a|b', '|a|b|', '-|-', ':-', '---', '===', '* * *', '[ref]',
  '> 2. item', '> -', '>     indented', '\tcode',
];
// Definitions that open a note after a byte-order mark, which the reader drops; `[ref]` and `a call[^1]` use them.
const DEFINITION_LINES = ['[ref]: https://example.org', '[^1]: A note, see [[Source]].', '> [ref]: /x'];
// Tags alone on their line: an HTML block that may not interrupt a paragraph.
const TAG_LINES = ['<span>', '</span>', '<b class="x">', '<my-tag/>', '  <em>', '> <span>', '- <span>', '<span>x', '<a|b>'];
// Rows a table's delimiter row is made of, and the underlines and rules they resemble.
const DELIMITER_ROWS = [':-', '-:', ':-:', '-|', '|-', '|-|', '-|-', '| :- | -: |', '> :-', '  -|', '---', '===', '-', '=', '- -'];
// Comments that open, close, or open and close at once, whole or in part.
const COMMENT_LINES = ['<!--', '-->', '<!-- x', 'x -->', '<!-->', '<!--->', '--->', '--!>', '<!-- x -->', '> <!--', '- -->'];
const FILLER_LINE = 'Some words of filler text, long enough to carry the note past the first segment in a few lines. '.repeat(2);
const LINE_ENDS = ['\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\r\n', '\r'];

/** A small generator of numbers in [0, 1), the same on every run for a seed. */
function seeded(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) & 0x7fffffff;
    return state / 0x80000000;
  };
}

function generatedNote(seed: number): string {
  const random = seeded(seed);
  const pick = <T>(items: readonly T[]) => items[Math.floor(random() * items.length)];
  const count = 60 + Math.floor(random() * 60);
  const byteOrderMark = random() < 0.1;
  const definition = byteOrderMark && random() < 0.5 ? pick(DEFINITION_LINES) : null;
  // A definition opening the note, then its references just past the first segment.
  const lines: string[] = definition === null ? [] : [definition, '', ...Array(11).fill(FILLER_LINE), '', 'a call[^1] to [ref]'];
  while (lines.length < count) {
    const kind = random();
    if (kind < 0.3) lines.push('');
    else if (kind < 0.5) lines.push(FILLER_LINE);
    else if (kind < 0.53) lines.push(pick(TAG_LINES));
    else if (kind < 0.56) lines.push(pick(DELIMITER_ROWS));
    else if (kind < 0.59) lines.push(pick(COMMENT_LINES));
    // A line of text, one that could be a table's head, a delimiter row, then
    // any line and a blank one: the reader reads the head again once the row
    // is seen, and what it makes of it decides what the line after opens.
    else if (kind < 0.64) {
      lines.push(pick(['text', FILLER_LINE, '> text', '- text']), pick(random() < 0.5 ? TAG_LINES : LINE_SHAPES));
      lines.push(pick(DELIMITER_ROWS), pick(random() < 0.5 ? COMMENT_LINES : LINE_SHAPES), '');
    }
    // Indented code and a blank line, then a quote opening with an item: the
    // code runs on over the blank line, so the item must be one that may
    // interrupt it.
    else if (kind < 0.67) lines.push(pick(['    code', '\tcode']), '', pick(['> 2. item', '> -', '> > 3) x', '> 1. item', '> text']));
    else lines.push(pick(LINE_SHAPES));
  }
  return (byteOrderMark ? '\uFEFF' : '') + lines.map((line) => line + pick(LINE_ENDS)).join('');
}

function isEqual(left: unknown, right: unknown): boolean {
  return JSON.stringify(left) === JSON.stringify(right);
}

// ORVANE_SEGMENT_SEEDS=first-last runs other notes, or many more, by hand.
const [FIRST_SEED, LAST_SEED] = (process.env.ORVANE_SEGMENT_SEEDS ?? '1-200').split('-').map(Number);

describe('splitSegments on generated notes', { timeout: Math.max(60_000, (LAST_SEED - FIRST_SEED + 1) * 300) }, () => {
  it('reads every note into the blocks it reads into whole', () => {
    const parted: number[] = [];
    let cuts = 0;
    for (let seed = FIRST_SEED; seed <= LAST_SEED; seed += 1) {
      const note = generatedNote(seed);
      const segments = [...splitSegments(note, () => 0)];
      cuts += segments.length - 1;
      if (!isEqual(segments.flatMap(blocksOf), blocksOf(note))) parted.push(seed);
    }
    expect(parted).toEqual([]);
    // The check means something only if the notes are cut often.
    expect(cuts).toBeGreaterThan(100);
  });
});
