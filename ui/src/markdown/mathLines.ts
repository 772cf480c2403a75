// Where display maths opens and closes, read line by line. Authors close a
// display formula with `$$` at the end of its last line as often as on a line
// of its own, and write a one-line formula as `$$…$$`; both are display maths.
// The Markdown reader, the segment cutter and the back end's link reader all
// follow these rules, so they agree on what is a formula.
//
// - A line whose text begins with a run of two or more dollars opens display
//   maths, unless another run of two or more unescaped dollars stands before
//   the line's end: `$$x$$ is small` stays a paragraph with inline maths.
// - The block closes at the first line, the opening one included, whose text
//   ends (trailing spaces and tabs aside) with an unescaped run of at least
//   as many dollars as opened it. What stands before that run is the
//   formula's last line.

/** The run of dollars that ends a line, found by `MathLineScan`. */
export interface MathCloser {
  /** Where the run starts, counted in codes from the start of the scan. */
  start: number;
  length: number;
  /** Where the text before the run ends: after its last non-blank code. */
  valueEnd: number;
}

export interface MathLineScanResult {
  /** A run of two or more unescaped dollars with more text after it. */
  inner: boolean;
  /** The unescaped run of two or more dollars that ends the line, if any. */
  closer: MathCloser | null;
}

const DOLLAR = 0x24;
const BACKSLASH = 0x5c;

/**
 * Blank codes: space and tab as characters, and the reader's codes for a tab
 * (-2) and the columns it fills (-1).
 */
function isBlankCode(code: number): boolean {
  return code === 0x20 || code === 0x09 || code === -2 || code === -1;
}

/**
 * Reads one line's codes, one at a time, and tells where its runs of dollars
 * stand. A backslash escapes the dollar after it; an escaped backslash does
 * not. Fed character codes by the segment cutter and the reader's codes by
 * the Markdown reader, so both see the same runs.
 */
export class MathLineScan {
  private count = 0;
  private run = 0;
  private runStart = 0;
  private textBeforeRun = 0;
  private textEnd = 0;
  private escaped = false;
  private pending: MathCloser | null = null;
  private inner = false;

  feed(code: number): void {
    const at = this.count;
    this.count += 1;
    if (code === DOLLAR && !this.escaped) {
      if (this.run === 0) {
        this.runStart = at;
        this.textBeforeRun = this.textEnd;
        this.markText();
      }
      this.run += 1;
      return;
    }
    const blank = isBlankCode(code);
    this.endRun(blank);
    if (blank) {
      this.escaped = false;
      return;
    }
    this.markText();
    this.escaped = code === BACKSLASH && !this.escaped;
    this.textEnd = at + 1;
  }

  finish(): MathLineScanResult {
    let closer = this.pending;
    if (this.run >= 2) closer = { start: this.runStart, length: this.run, valueEnd: this.textBeforeRun };
    return { inner: this.inner, closer };
  }

  /** Text after a run of two or more dollars makes that run an inner one. */
  private markText(): void {
    if (this.pending !== null) {
      this.inner = true;
      this.pending = null;
    }
  }

  /** Ends the run being read; unless it closes the line, its dollars are text. */
  private endRun(followedByBlank: boolean): void {
    if (this.run === 0) return;
    if (this.run >= 2) {
      if (followedByBlank) this.pending = { start: this.runStart, length: this.run, valueEnd: this.textBeforeRun };
      else this.inner = true;
    }
    this.textEnd = this.runStart + this.run;
    this.run = 0;
  }
}

/** The runs of dollars in `text`, read from `from` to its end. */
export function scanMathLine(text: string, from = 0): MathLineScanResult {
  const scan = new MathLineScan();
  for (let index = from; index < text.length; index += 1) scan.feed(text.charCodeAt(index));
  return scan.finish();
}

/** What a line whose text begins with a run of `size` dollars does, given the scan of the rest. */
export type MathOpening = 'none' | 'block' | 'line';

export function classifyMathOpening(size: number, rest: MathLineScanResult): MathOpening {
  if (size < 2 || rest.inner) return 'none';
  if (rest.closer === null) return 'block';
  // A run too short to close stands inside the line, as `$$` in `$$$x$$`.
  return rest.closer.length >= size ? 'line' : 'none';
}

/** Whether a line inside display maths opened by `size` dollars closes it. */
export function closesMathBlock(size: number, line: MathLineScanResult): boolean {
  return line.closer !== null && line.closer.length >= size;
}
