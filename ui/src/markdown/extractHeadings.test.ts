import { describe, expect, it } from 'vitest';

import { extractHeadings, findHeadingLines, parseHeadingLine, replaceMarkdownLinks } from './extractHeadings';
import { renderDocument } from './renderPipeline';

const HEADING_PATTERN = /^(#{1,6})\s+(.+?)\s*#*\s*$/;

describe('extractHeadings', () => {
  it('lists ATX headings with levels, cleaned text and numbered ids', () => {
    const content = [
      '# Title',
      'text',
      '## *snake_case* tips',
      '### See [docs](guide.md)',
      '#### A',
      '#### A',
      '#### A 2',
      '###### Six ######',
      '####### Seven',
      '#Title',
      '# Learn F#',
    ].join('\n');
    expect(extractHeadings(content)).toEqual([
      { id: 'title', level: 1, text: 'Title' },
      { id: 'snakecase-tips', level: 2, text: 'snakecase tips' },
      { id: 'see-docs', level: 3, text: 'See docs' },
      { id: 'a', level: 4, text: 'A' },
      { id: 'a-2', level: 4, text: 'A' },
      { id: 'a-2', level: 4, text: 'A 2' },
      { id: 'six', level: 6, text: 'Six' },
      { id: 'learn-f', level: 1, text: 'Learn F' },
    ]);
  });

  it('treats CRLF line ends like LF', () => {
    expect(extractHeadings('# One\r\ntext\r\n## Two ##\r\n')).toEqual([
      { id: 'one', level: 1, text: 'One' },
      { id: 'two', level: 2, text: 'Two' },
    ]);
  });

  it.each([
    ['', []],
    ['Setext\n======\n\nOther\n-----', []],
    ['   # indented', []],
    ['> # quoted', []],
    ['#  ', [{ id: 'section', level: 1, text: '' }]],
    ['# ', []],
    ['# #', [{ id: 'section', level: 1, text: '#' }]],
  ])('%j gives %j', (content, expected) => {
    expect(extractHeadings(content)).toEqual(expected);
  });
});

// Notes as real documentation writes them, each with the headings the view
// draws from lines that start with "#": the ones the contents must list.
const NOTES: Array<[string, string, string[]]> = [
  ['a tag of its own line opening an HTML block', '<DeepDive>\n# Inside\n\nText\n</DeepDive>\n\n# After', ['After']],
  ['a note tag right above a heading', 'Intro\n\n<Note>\n## Inside note\n</Note>\n\n## After', ['After']],
  ['a known block tag', '<div>\n# Inside\n</div>\n# Still inside\n\n# After', ['After']],
  ['a comment over several lines', '# Top\n<!--\n# Hidden\n\n## Hidden too\n-->\n# After', ['Top', 'After']],
  ['a comment ended on a heading line', '<!--\n# Hidden -->\n# After', ['After']],
  ['a pre block holding blank lines', '<pre>\n\n# Hidden\n</pre>\n# After', ['After']],
  ['a tag that cannot break a paragraph', 'Text\n<DeepDive>\n# After', ['After']],
  ['a fence of four backquotes around a fence of three', '````md\n```\n# Example\n```\n````\n# After', ['After']],
  ['a fence of three closed only by three or more', '```\n``\n# Hidden\n````\n# After', ['After']],
  ['a closing line with an info string, which closes nothing', '```\n# Hidden\n```js\n# Hidden too\n```\n# After', ['After']],
  ['an opening line with an info string', '```js\n# comment\n```\n# After', ['After']],
  ['backquotes in a backquote fence\'s info, which make it no fence', '```a` b\n# After\n```', ['After']],
  ['a fence in a list item, closed by the item\'s end', '- item\n  ```\n  code\n# After\n  ```\n# Hidden', ['After']],
  ['a fence in a list item, closed inside it', '1. step\n\n   ```sh\n   # comment\n   ```\n\n# After', ['After']],
  ['a fence in a quote', '> ```\n> # comment\n# After', ['After']],
  ['an indented fence line, which is no fence', 'Text\n    ```\n# After\n\n    ```\n# Last', ['After', 'Last']],
  ['tilde fences around backquotes', '~~~\n```\n# Hidden\n~~~\n# After', ['After']],
  ['backquote fences around tildes', '```\n~~~\n# Hidden\n```\n# After', ['After']],
  [
    'a fence closed by an indented line, not by tildes',
    '# Before\n```js\n# Hidden\n~~~\n# Hidden too\n  ```\n# After\n## After too',
    ['Before', 'After', 'After too'],
  ],
  ['an unclosed fence', '# Before\n```js\n# Hidden\n## Hidden too', ['Before']],
  ['display maths', '$$\n# Hidden\n$$\n# After', ['After']],
  ['carriage returns alone', '# One\rtext\r\r```\r# Hidden\r```\r## Two ##\r', ['One', 'Two']],
  ['carriage return and line feed pairs', '# One\r\n```\r\n# Hidden\r\n```\r\n## Two\r\n', ['One', 'Two']],
  ['a byte-order mark', '\uFEFF# Title\n\n## Next', ['Title', 'Next']],
  [
    'quotes, list items, tables and setext headings around headings',
    '> # quoted\n# A\n- # listed\n# B\n| x | y |\n| - | - |\n| 1 | 2 |\n# C\nSetext\n---\n   # indented\n# D',
    ['A', 'B', 'C', 'D'],
  ],
  ['an HTML block ended by a blank line', '<div>\n\n# A\n</div>\n\n# B', ['A', 'B']],
];

/** The lines beginning with "#" that the view draws a heading from, by where they start. */
async function drawnHeadingLines(content: string): Promise<number[]> {
  const starts: number[] = [];
  await renderDocument(
    { content, callouts: [] },
    (part) => starts.push(...(part.headings ?? []).map((heading) => heading.start)),
    async () => true,
  );
  const lineStart = (start: number) => start === 0 || /[\r\n\uFEFF]/.test(content[start - 1]);
  return starts.filter((start) => content[start] === '#' && lineStart(start));
}

describe('the lines that the contents lists', () => {
  it.each(NOTES)('in a note with %s, are the headings the view draws', async (_name, content, expected) => {
    const listed = findHeadingLines(content);
    expect(listed.map((line) => line.entry.text)).toEqual(expected);
    expect(listed.map((line) => line.start)).toEqual(await drawnHeadingLines(content));
  });

  it('keeps each line\'s place in the text', () => {
    const content = '\uFEFF# A\r\n```\r# B\r```\n## C';
    expect(findHeadingLines(content).map(({ start, end }) => content.slice(start, end))).toEqual(['# A', '## C']);
  });
});

describe('parseHeadingLine', () => {
  // The scan must agree with the pattern it replaces on ordinary lines.
  it.each([
    '# a',
    '## a ##',
    '# a #b',
    '#\ta\t#\t',
    '# a\u2028',
    '# a\rb',
    '#   ',
    '#\t\r ',
    '# \r',
    '### x  ###  ',
    '# ###',
    '#  # x # #',
    '####### x',
    '#x',
    '#',
    '# a # #',
  ])('matches the pattern on %j', (line) => {
    const match = HEADING_PATTERN.exec(line);
    const expected = match ? { level: match[1].length, text: match[2] } : null;
    expect(parseHeadingLine(line)).toEqual(expected);
  });
});

describe('replaceMarkdownLinks', () => {
  it.each([
    ['See [docs](guide.md) and [more](x)', 'See docs and more'],
    ['[a [b](c)', 'a [b'],
    ['[](empty)', '[](empty)'],
    ['[no close', '[no close'],
    ['[text] (not a link)', '[text] (not a link)'],
    ['[unclosed](paren', '[unclosed](paren'],
  ])('%j → %j', (text, expected) => {
    expect(replaceMarkdownLinks(text)).toBe(expected);
    expect(replaceMarkdownLinks(text)).toBe(text.replace(/\[([^\]]+)\]\([^)]*\)/g, '$1'));
  });
});

describe('pathological lines', () => {
  // Each of these made the backtracking patterns take seconds or more.
  it.each([
    ['a heading of blanks', `#${' '.repeat(50000)}x${' '.repeat(50000)}\u2028`],
    ['blanks then a carriage return', `# a${' \t'.repeat(50000)}\rb`],
    ['hashes and blanks', `# ${'# '.repeat(50000)}x`],
    ['brackets without a close', `# ${'['.repeat(100000)}`],
    ['brackets and parentheses', `# ${'[a]('.repeat(50000)}`],
    ['blanks before a fence', `${' '.repeat(100000)}x`],
  ])(
    '%s is read without backtracking',
    (_name, line) => {
      // The backtracking forms took minutes on these inputs, far past the
      // timeout below; the linear scan reads each one at once. How fast it is
      // belongs to the benchmarks, not to this check.
      const headings = extractHeadings(Array(5).fill(line).join('\n'));
      expect(headings.length).toBeLessThanOrEqual(5);
      for (const heading of headings) expect(heading.text.length).toBeLessThanOrEqual(line.length);
    },
    60_000,
  );
});
