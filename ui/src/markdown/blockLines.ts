// What one line of Markdown is when read on its own, as the reader reads it:
// its indentation in columns, and the blocks that a single line makes or
// could make (a rule, a heading, an underline, a table's rows). The block
// tracker puts these together with what the lines before opened.

const SPACE = 0x20;
const TAB = 0x09;
const DASH = 0x2d;
const STAR = 0x2a;
const UNDERSCORE = 0x5f;
const HASH = 0x23;
const EQUALS = 0x3d;
const PIPE = 0x7c;
const COLON = 0x3a;
const BACKSLASH = 0x5c;

export const TAB_SIZE = 4;

const BYTE_ORDER_MARK = 0xfeff;
const CARRIAGE_RETURN = 0x0d;
const LINE_FEED = 0x0a;

/** Where the reader's text begins: it drops a byte-order mark that starts it. */
export function textStart(text: string): number {
  return text.charCodeAt(0) === BYTE_ORDER_MARK ? 1 : 0;
}

/**
 * Finds where lines end as the reader does: at a line feed, a carriage
 * return or the pair of them. Where the next one of each stands is
 * remembered rather than looked for on every line: a note may hold only one
 * kind, and looking afresh for the other from each line would read the rest
 * of the note once a line.
 */
export class LineEnds {
  /** The next line feed at or after the last line asked for; the text's length when there is none. */
  private nextFeed = -1;
  /** The same for carriage returns. */
  private nextReturn = -1;

  constructor(private readonly text: string) {}

  /** Where the line starting at `from` ends. */
  endOf(from: number): number {
    if (this.nextFeed < from) this.nextFeed = this.next('\n', from);
    if (this.nextReturn < from) this.nextReturn = this.next('\r', from);
    return Math.min(this.nextFeed, this.nextReturn);
  }

  /** Where the line after the one ending at `end` starts. */
  nextStart(end: number): number {
    const pair = this.text.charCodeAt(end) === CARRIAGE_RETURN && this.text.charCodeAt(end + 1) === LINE_FEED;
    return end + (pair ? 2 : 1);
  }

  private next(end: string, from: number): number {
    const found = this.text.indexOf(end, from);
    return found === -1 ? this.text.length : found;
  }
}

/** The line with its tabs as the spaces they stand for, so that an index is a column. */
export function expandTabs(line: string): string {
  if (!line.includes('\t')) return line;
  let expanded = '';
  for (let index = 0; index < line.length; index += 1) {
    const char = line[index];
    expanded += char === '\t' ? ' '.repeat(TAB_SIZE - (expanded.length % TAB_SIZE)) : char;
  }
  return expanded;
}

export function skipSpaces(line: string, from: number, max = Infinity): number {
  let index = from;
  while (index - from < max && line.charCodeAt(index) === SPACE) index += 1;
  return index;
}

export function isBlankFrom(line: string, from: number): boolean {
  return skipSpaces(line, from) === line.length;
}

export function onlySpacesAfter(line: string, from: number): boolean {
  for (let index = from; index < line.length; index += 1) {
    const code = line.charCodeAt(index);
    if (code !== SPACE && code !== TAB) return false;
  }
  return true;
}

export function runLength(line: string, from: number, code: number): number {
  let index = from;
  while (line.charCodeAt(index) === code) index += 1;
  return index - from;
}

/**
 * The rule that the last line asked about could end in: its marker (`*`,
 * `-` or `_`; -1 when the line ends in none, or in fewer than three), where
 * the run of that marker and blanks at the line's end starts, and the last
 * place with three markers still ahead. A line of nested list markers
 * (`- - - … x`) asks at each of its markers; reading the rest of the line
 * every time would cost the square of its length.
 */
const ruleTail = { line: '', marker: -1, runStart: 0, lastStart: 0 };

function readRuleTail(line: string): void {
  ruleTail.line = line;
  ruleTail.marker = -1;
  let index = line.length;
  while (index > 0 && (line.charCodeAt(index - 1) === SPACE || line.charCodeAt(index - 1) === TAB)) index -= 1;
  const marker = line.charCodeAt(index - 1);
  if (index === 0 || (marker !== STAR && marker !== DASH && marker !== UNDERSCORE)) return;
  let count = 0;
  for (; index > 0; index -= 1) {
    const code = line.charCodeAt(index - 1);
    if (code !== marker && code !== SPACE && code !== TAB) break;
    if (code === marker) {
      count += 1;
      if (count === 3) ruleTail.lastStart = index - 1;
    }
  }
  if (count < 3) return;
  ruleTail.marker = marker;
  ruleTail.runStart = index;
}

/** Whether `line` from `at` is a thematic break: three or more of one marker, and blanks. */
export function isThematicBreak(line: string, at: number): boolean {
  const marker = line.charCodeAt(at);
  if (marker !== STAR && marker !== DASH && marker !== UNDERSCORE) return false;
  if (line !== ruleTail.line) readRuleTail(line);
  // The same text as another string compares in full every time: keep this one.
  else ruleTail.line = line;
  return marker === ruleTail.marker && at >= ruleTail.runStart && at <= ruleTail.lastStart;
}

export function isAtxHeading(line: string, at: number): boolean {
  const size = runLength(line, at, HASH);
  const after = line.charCodeAt(at + size);
  return size >= 1 && size <= 6 && (at + size === line.length || after === SPACE || after === TAB);
}

export function isSetextUnderline(line: string, at: number): boolean {
  const marker = line.charCodeAt(at);
  if (marker !== EQUALS && marker !== DASH) return false;
  return onlySpacesAfter(line, at + runLength(line, at, marker));
}

/** The cells of a table's head row, when `line` from `at` can be one; 0 when it cannot. */
export function headRowCells(line: string, at: number): number {
  let cells = 0;
  let parts = 0;
  let seen = line.charCodeAt(at) !== PIPE;
  if (seen) parts += 1;
  let index = at;
  while (index < line.length) {
    const code = line.charCodeAt(index);
    if (code === SPACE || code === TAB) {
      index += 1;
      continue;
    }
    parts += 1;
    if (seen) {
      seen = false;
      cells += 1;
    }
    if (code === PIPE) {
      seen = true;
      index += 1;
      continue;
    }
    while (index < line.length) {
      const inside = line.charCodeAt(index);
      if (inside === PIPE || inside === SPACE || inside === TAB) break;
      index += inside === BACKSLASH && (line.charCodeAt(index + 1) === BACKSLASH || line.charCodeAt(index + 1) === PIPE) ? 2 : 1;
    }
  }
  return parts > 1 ? cells : 0;
}

/** The cells of a table's delimiter row, when `line` from `at` is one; 0 when it is not. */
export function delimiterRowCells(line: string, at: number): number {
  let cells = 0;
  // A row of dashes alone is an underline or a rule: a colon or a pipe makes it a table's.
  let seen = false;
  let index = at;
  const code = () => (index < line.length ? line.charCodeAt(index) : -1);
  for (;;) {
    if (code() === PIPE) {
      seen = true;
      index = skipSpaces(line, index + 1);
    } else if (code() !== DASH && code() !== COLON) return 0;
    if (code() !== -1) {
      if (code() === COLON) {
        seen = true;
        index += 1;
      }
      if (code() !== DASH) return 0;
      cells += 1;
      index += runLength(line, index, DASH);
      if (code() === COLON) {
        seen = true;
        index += 1;
      }
      index = skipSpaces(line, index);
    }
    if (code() === -1) return seen ? cells : 0;
    if (code() !== PIPE) return 0;
  }
}
