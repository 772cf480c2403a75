import { describe, expect, it } from 'vitest';

import { extractHeadings, parseHeadingLine, replaceMarkdownLinks } from './extractHeadings';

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

  it('skips headings inside fences of either character, and an unclosed fence hides the rest', () => {
    const content = ['# Before', '```js', '# not a heading', '~~~', '# After', '  ```', '# hidden', '## hidden too'].join('\n');
    expect(extractHeadings(content).map((entry) => entry.text)).toEqual(['Before', 'After']);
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
