import { LineEnds, textStart } from './blockLines';
import { BlockTracker } from './blockTracker';
import { HeadingCounter, slugify } from './slugify';
import { isWhitespaceCode, trimWhitespace } from './whitespace';

export interface TocEntry {
  id: string;
  level: number;
  text: string;
}

// Every rule below is a hand-written scan that gives the results of the
// patterns ^(#{1,6})\s+(.+?)\s*#*\s*$ and \[([^\]]+)\]\([^)]*\) in one
// pass over the line: the patterns themselves backtrack quadratically on
// crafted lines (thousands of blanks after "#", runs of "["), which froze
// the page on a single heading line.

const HASH = 0x23;
const MAX_LEVEL = 6;
const CARRIAGE_RETURN = 0x0d;
const LINE_SEPARATOR = 0x2028;
const PARAGRAPH_SEPARATOR = 0x2029;

/** Characters that "." in a regular expression matches within one line. */
function matchesAnyCharacter(code: number): boolean {
  return code !== CARRIAGE_RETURN && code !== LINE_SEPARATOR && code !== PARAGRAPH_SEPARATOR;
}

function skipWhitespace(text: string, from: number): number {
  let index = from;
  while (index < text.length && isWhitespaceCode(text.charCodeAt(index))) index += 1;
  return index;
}

/** Where the closing part "\s*#*\s*" may begin: the smallest such index. */
function closingSequenceStart(text: string, from: number): number {
  let index = text.length;
  while (index > from && isWhitespaceCode(text.charCodeAt(index - 1))) index -= 1;
  while (index > from && text.charCodeAt(index - 1) === HASH) index -= 1;
  while (index > from && isWhitespaceCode(text.charCodeAt(index - 1))) index -= 1;
  return index;
}

function allMatchAnyCharacter(text: string, from: number, to: number): boolean {
  for (let index = from; index < to; index += 1) {
    if (!matchesAnyCharacter(text.charCodeAt(index))) return false;
  }
  return true;
}

/** The level and raw text of an ATX heading line, or null for any other line. */
export function parseHeadingLine(line: string): { level: number; text: string } | null {
  let level = 0;
  while (level < line.length && line.charCodeAt(level) === HASH) level += 1;
  if (level === 0 || level > MAX_LEVEL) return null;
  const textStart = skipWhitespace(line, level);
  if (textStart === level) return null;

  if (textStart < line.length) {
    // The blanks after the hashes are taken whole; the text runs up to the closing part.
    const textEnd = Math.max(textStart + 1, closingSequenceStart(line, textStart));
    if (!allMatchAnyCharacter(line, textStart, textEnd)) return null;
    return { level, text: line.slice(textStart, textEnd) };
  }
  // Only blanks follow the hashes: the text is the last blank that "." accepts,
  // with at least one blank left before it.
  for (let index = textStart - 1; index > level; index -= 1) {
    if (matchesAnyCharacter(line.charCodeAt(index))) return { level, text: line.charAt(index) };
  }
  return null;
}

function nextIndexTable(text: string, character: string): Int32Array {
  const table = new Int32Array(text.length + 1);
  let next = -1;
  table[text.length] = -1;
  for (let index = text.length - 1; index >= 0; index -= 1) {
    if (text[index] === character) next = index;
    table[index] = next;
  }
  return table;
}

/** Replaces each "[text](address)" by its text, leftmost first, as a global replace would. */
export function replaceMarkdownLinks(text: string): string {
  if (!text.includes('](')) return text;
  const nextBracket = nextIndexTable(text, ']');
  const nextParen = nextIndexTable(text, ')');
  let result = '';
  let copiedUpTo = 0;
  let index = 0;
  while (index < text.length) {
    if (text[index] === '[') {
      const close = nextBracket[index + 1];
      const end = close > index + 1 && text[close + 1] === '(' ? nextParen[close + 2] : -1;
      if (end !== -1) {
        result += text.slice(copiedUpTo, index) + text.slice(index + 1, close);
        copiedUpTo = end + 1;
        index = end + 1;
        continue;
      }
    }
    index += 1;
  }
  return result + text.slice(copiedUpTo);
}

export function cleanHeadingText(raw: string): string {
  return trimWhitespace(replaceMarkdownLinks(raw).replace(/[`*_~]/g, ''));
}

/** One heading of the table and where its line lies in the text, line break excluded. */
export interface HeadingLine {
  entry: TocEntry;
  start: number;
  end: number;
}

/**
 * The ATX headings of a Markdown text, with the Markdown view's ids and
 * their lines. Whether a line lies inside fenced code, display maths or an
 * HTML block is decided as the view's reader decides it: a list that points
 * at lines the view shows as code, and hides headings it draws, leads the
 * reader nowhere.
 */
export function findHeadingLines(content: string): HeadingLine[] {
  const headings: HeadingLine[] = [];
  const counter = new HeadingCounter();
  const blocks = new BlockTracker();
  // Lines end where the reader ends them, at a carriage return too: a note
  // saved with those alone would otherwise be one line and list nothing.
  const lineEnds = new LineEnds(content);
  for (let start = textStart(content); ; ) {
    const end = lineEnds.endOf(start);
    const line = content.slice(start, end);
    // A heading line starts at the first column, so it closes any quote or
    // list item around an open block; only a block at the top holds it.
    const inBlock = blocks.holdsBlankLines && blocks.openContainerCount === 0;
    blocks.read(line);
    const heading = inBlock ? null : parseHeadingLine(line);
    if (heading) {
      const text = cleanHeadingText(heading.text);
      headings.push({ entry: { id: counter.nextId(slugify(text)), level: heading.level, text }, start, end });
    }
    if (end === content.length) break;
    start = lineEnds.nextStart(end);
  }
  return headings;
}

let listed: { content: string; lines: HeadingLine[] } | null = null;

/**
 * The heading lines of `content`, listed once per note: the contents, the
 * shown note's links and its plain-text view all ask, and a long note's list
 * is made in the worker, which `rememberHeadingLines` hands on.
 */
export function headingLinesOf(content: string): HeadingLine[] {
  if (listed?.content !== content) listed = { content, lines: findHeadingLines(content) };
  return listed.lines;
}

/** Keeps the heading lines of `content` listed elsewhere, for `headingLinesOf`. */
export function rememberHeadingLines(content: string, lines: HeadingLine[]) {
  listed = { content, lines };
}

/** The ATX headings of a Markdown text outside code and HTML blocks, with the Markdown view's ids. */
export function extractHeadings(content: string): TocEntry[] {
  return findHeadingLines(content).map((heading) => heading.entry);
}
