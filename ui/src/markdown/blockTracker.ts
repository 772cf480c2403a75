// Follows a document's block structure line by line, as the Markdown reader
// builds it, far enough to tell which blocks are open at the start of each
// line. The segment cutter asks it whether a block could run on across a
// cut: fenced code, display maths and HTML blocks hold blank lines, and what
// opens one depends on the containers (quotes, list items) around it and on
// the block before it. A `$$` inside an HTML block or a fence inside a list
// item read as opening at the top would put the cutter out of step with the
// reader for the rest of the document.
//
// The rules are the reader's own (micromark with GFM tables and the display
// maths construct), including where it departs from the common reading: the
// interrupt rule for list items applies to every container opened on a line
// that continues a paragraph or indented code, and a tag of no known block
// name opens an HTML block on a line that lazily continues a paragraph.

import {
  delimiterRowCells,
  expandTabs,
  headRowCells,
  isAtxHeading,
  isBlankFrom,
  isSetextUnderline,
  isThematicBreak,
  onlySpacesAfter,
  runLength,
  skipSpaces,
  TAB_SIZE,
} from './blockLines';
import { endsHtmlBlock, openHtmlBlock, type HtmlBlockEnd } from './htmlBlocks';
import { classifyMathOpening, closesMathBlock, scanMathLine } from './mathLines';

interface ListItem {
  kind: 'list';
  ordered: boolean;
  /** The list's marker: `-`, `+` or `*`, or the `.` or `)` after an ordered item's number. */
  marker: number;
  /** The columns a line needs, past the containers outside, to continue the item. */
  size: number;
  /** The item began with a blank line and has had nothing else since. */
  initialBlank: boolean;
  /** A second blank line came after such a start, so the item takes no more lines. */
  furtherBlank: boolean;
}

type Container = { kind: 'quote' } | ListItem;

/** A block whose lines run until its own end, whatever they hold. */
type Concrete =
  | { kind: 'fence'; marker: number; size: number }
  | { kind: 'math'; size: number }
  | { kind: 'html'; end: HtmlBlockEnd; anyTag: boolean };

type Leaf = Concrete | 'paragraph' | 'indented' | 'table' | null;

const SPACE = 0x20;
const GREATER = 0x3e;
const BACKTICK = 0x60;
const TILDE = 0x7e;
const DOLLAR = 0x24;
const HASH = 0x23;
const LESS = 0x3c;
const DASH = 0x2d;
const PLUS = 0x2b;
const STAR = 0x2a;
const DOT = 0x2e;
const PAREN = 0x29;

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

/** Where `>` and the one space after it end, at most three columns in from `from`; -1 when there is no `>`. */
function quoteMarkerEnd(line: string, from: number): number {
  const at = skipSpaces(line, from, 3);
  if (line.charCodeAt(at) !== GREATER) return -1;
  return line.charCodeAt(at + 1) === SPACE ? at + 2 : at + 1;
}

/** What `openListItem` found when it opened a new list. */
const opening: ListItem = { kind: 'list', ordered: false, marker: 0, size: 0, initialBlank: false, furtherBlank: false };

/**
 * Where the content of the list item that opens at `from` starts (up to
 * three columns of indentation first), or -1 when none opens. As a new item
 * of `list` when given, which takes the new item's measures; otherwise the
 * new list's are left in `opening`. While a paragraph runs on, an item may
 * not start empty, and an ordered one must be numbered 1.
 */
function openListItem(line: string, from: number, interrupt: boolean, list: ListItem | null): number {
  const at = skipSpaces(line, from, 3);
  const first = line.charCodeAt(at);
  const bullet = first === DASH || first === PLUS || first === STAR;
  const ordered = list !== null ? list.ordered : !bullet;
  let markerEnd: number;
  let marker: number;
  if (!ordered) {
    if (list !== null ? first !== list.marker : !bullet) return -1;
    if ((first === STAR || first === DASH) && isThematicBreak(line, at)) return -1;
    marker = first;
    markerEnd = at + 1;
  } else {
    if (!isDigit(first) || (interrupt && first !== 0x31)) return -1;
    const digits = countDigits(line, at);
    if (digits > 9 || (interrupt && digits > 1)) return -1;
    marker = line.charCodeAt(at + digits);
    if (list !== null ? marker !== list.marker : marker !== DOT && marker !== PAREN) return -1;
    markerEnd = at + digits + 1;
  }
  const blank = isBlankFrom(line, markerEnd);
  if (blank && interrupt) return -1;
  const spaces = skipSpaces(line, markerEnd) - markerEnd;
  if (!blank && spaces === 0) return -1;
  // Five spaces or more after the marker start indented code inside the item.
  const gap = blank || spaces > TAB_SIZE ? 1 : spaces;
  const item = list ?? opening;
  item.ordered = ordered;
  item.marker = marker;
  item.size = markerEnd - from + gap;
  item.initialBlank = blank;
  item.furtherBlank = false;
  return blank ? line.length : markerEnd + gap;
}

function countDigits(line: string, from: number): number {
  let index = from;
  while (isDigit(line.charCodeAt(index))) index += 1;
  return index - from;
}

/**
 * Where a line continues the current item of `list` (its content starts
 * there), or -1 when it does not: it may still be a new item of the list.
 */
function continueItem(list: ListItem, line: string, from: number): number {
  const at = skipSpaces(line, from);
  if (at === line.length) {
    list.furtherBlank ||= list.initialBlank;
    return Math.min(at, from + list.size);
  }
  const takesNoMore = list.furtherBlank;
  list.furtherBlank = false;
  list.initialBlank = false;
  return at > from && !takesNoMore && at - from >= list.size ? from + list.size : -1;
}

/** Where the quotes and list items that open at `from` end; when `interrupt`, only items that may interrupt a paragraph open. */
function containersEnd(line: string, from: number, interrupt: boolean): number {
  let position = from;
  for (;;) {
    const quote = quoteMarkerEnd(line, position);
    const next = quote === -1 ? openListItem(line, position, interrupt, null) : quote;
    if (next === -1) return position;
    position = next;
  }
}

/** Tracks the blocks open at the start of each line; fed every line in order, without its line ending. */
export class BlockTracker {
  private containers: Container[] = [];
  private leaf: Leaf = null;
  /** The last line, if it was paragraph text that a table's head row could be, and where its text starts. */
  private headRow: string | null = null;
  private headRowAt = 0;

  /** How many containers (quotes, list items) the lines so far left open; the next line may still close them. */
  get openContainerCount(): number {
    return this.containers.length;
  }

  /**
   * Whether `line`, read next, is read as it would be at the start of a
   * text, when it continues none of the open containers (a line at column 0
   * that opens no list item). Indented code runs on over blank lines until a
   * line of less indentation, so that line still interrupts it: a quote it
   * opens may not hold a list item that starts empty or is numbered other
   * than 1, which it may hold at the start of a text.
   */
  readsAsAtStart(line: string): boolean {
    if (this.leaf !== 'indented' || this.containers.length > 0) return true;
    const expanded = expandTabs(line);
    return containersEnd(expanded, 0, true) === containersEnd(expanded, 0, false);
  }

  /**
   * Whether a block that runs on through blank lines (fenced code, display
   * maths, an HTML block up to its end marker) is open. Such a block inside a
   * container ends with it, but how many of the blank lines before that end
   * it keeps depends on what follows, so it holds a cut back as well.
   */
  get holdsBlankLines(): boolean {
    return this.leaf !== null && typeof this.leaf === 'object';
  }

  read(text: string): void {
    const line = expandTabs(text);
    const headRow = this.headRow;
    const headRowAt = this.headRowAt;
    this.headRow = null;
    let position = 0;
    let continued = 0;
    while (continued < this.containers.length) {
      const container = this.containers[continued];
      if (container.kind === 'quote') {
        const end = quoteMarkerEnd(line, position);
        if (end === -1) break;
        position = end;
        continued += 1;
        continue;
      }
      const end = continueItem(container, line, position);
      if (end !== -1) {
        position = end;
        continued += 1;
        continue;
      }
      const sibling = openListItem(line, position, false, container);
      if (sibling === -1) break;
      // A new item of the list closes what the item before held.
      position = sibling;
      continued += 1;
      this.containers.length = continued;
      this.leaf = null;
    }
    const allContinued = continued === this.containers.length;
    const leaf = this.leaf;
    if (allContinued && leaf !== null && typeof leaf === 'object') {
      if (this.closesConcrete(leaf, line, position)) this.leaf = null;
      return;
    }
    // A container opened while a paragraph or indented code runs on follows the paragraph's rules.
    const interrupt = allContinued && (leaf === 'paragraph' || leaf === 'indented');
    const opened = this.openContainers(line, position, interrupt, continued);
    if (opened !== -1) {
      this.startLeaf(line, opened, false, null, 0);
      return;
    }
    if (!allContinued) {
      if (leaf === 'paragraph' && this.continuesLazily(line, position)) return;
      this.containers.length = continued;
      this.leaf = null;
      this.startLeaf(line, position, true, null, 0);
      return;
    }
    this.startLeaf(line, position, false, headRow, headRowAt);
  }

  /** Opens the containers that start at `from`; where their content starts, or -1 when none opens. */
  private openContainers(line: string, from: number, interrupt: boolean, continued: number): number {
    let position = from;
    let opened = false;
    for (;;) {
      const quote = quoteMarkerEnd(line, position);
      const item = quote === -1 ? openListItem(line, position, interrupt, null) : -1;
      if (quote === -1 && item === -1) break;
      if (!opened) {
        this.containers.length = continued;
        this.leaf = null;
        opened = true;
      }
      this.containers.push(item === -1 ? { kind: 'quote' } : { ...opening });
      position = item === -1 ? quote : item;
    }
    return opened ? position : -1;
  }

  private closesConcrete(leaf: Concrete, line: string, from: number): boolean {
    if (leaf.kind === 'math') return closesMathBlock(leaf.size, scanMathLine(line, from));
    if (leaf.kind === 'html') return endsHtmlBlock(leaf.end, line, from);
    const at = skipSpaces(line, from);
    if (at - from >= TAB_SIZE || line.charCodeAt(at) !== leaf.marker) return false;
    const size = runLength(line, at, leaf.marker);
    return size >= leaf.size && onlySpacesAfter(line, at + size);
  }

  /** Whether the line is more text of the paragraph open before it: nothing on it may interrupt a paragraph. */
  private continuesParagraph(line: string, from: number, lazy: boolean): boolean {
    const at = skipSpaces(line, from);
    if (at - from >= TAB_SIZE) return true;
    if (!lazy && isSetextUnderline(line, at)) return false;
    return this.openLeaf(line, at, true, lazy) === undefined;
  }

  /**
   * Whether a line whose containers did not all go on stays inside them,
   * after a paragraph: as more of its text, or as the start of a block that
   * the reader only lets interrupt the paragraph after reading on (a table
   * whose delimiter row follows, an HTML block opened by a tag of no known
   * block name).
   */
  private continuesLazily(line: string, from: number): boolean {
    const at = skipSpaces(line, from);
    if (at === line.length) return false;
    if (at - from >= TAB_SIZE) return true;
    const opened = this.openLeaf(line, at, true, true);
    if (opened === undefined) {
      this.markHeadRow(line, at);
      return true;
    }
    if (opened === null || typeof opened !== 'object' || opened.kind !== 'html' || !opened.anyTag) return false;
    this.leaf = opened;
    return true;
  }

  /**
   * Reads the line's text from `from` as the flow inside its containers sees
   * it. `lazy`: the line's containers did not all go on. `headRow`: the line
   * before, when this one could make it a table's head, its text from `headRowAt`.
   */
  private startLeaf(line: string, from: number, lazy: boolean, headRow: string | null, headRowAt: number): void {
    const prior = this.leaf;
    const at = skipSpaces(line, from);
    if (at === line.length) {
      // Indented code runs on over blank lines until a line of less indentation.
      this.leaf = prior === 'indented' ? 'indented' : null;
      return;
    }
    const indented = at - from >= TAB_SIZE;
    if (prior === 'paragraph') {
      if (!indented && headRow !== null) {
        const cells = delimiterRowCells(line, at);
        if (cells > 0 && cells === headRowCells(headRow, headRowAt)) {
          this.startTable(line, from, lazy, headRow, headRowAt);
          return;
        }
      }
      if (indented || this.continuesParagraph(line, from, lazy)) {
        if (!indented) this.markHeadRow(line, at);
        return;
      }
      if (isSetextUnderline(line, at)) {
        this.leaf = null;
        return;
      }
    }
    if (indented) {
      this.leaf = 'indented';
      return;
    }
    const opened = this.openLeaf(line, at, false, lazy);
    if (opened !== undefined) {
      this.leaf = opened;
      return;
    }
    // Any other line after a table's row is one more row of it.
    if (prior === 'table' && !lazy) return;
    this.leaf = 'paragraph';
    this.markHeadRow(line, at);
  }

  /**
   * Reads a table's delimiter row, which follows a line of the paragraph
   * that could be its head. The reader ends the paragraph before the head
   * row and reads that row again as the start of a block, where a block that
   * could not interrupt the paragraph (an HTML block opened by a tag of no
   * known block name) comes before the table: then there is no table, and
   * this line is the block's.
   */
  private startTable(line: string, from: number, lazy: boolean, headRow: string, headRowAt: number): void {
    const opened = this.openLeaf(headRow, headRowAt, false, false);
    if (opened === undefined) {
      this.leaf = 'table';
      return;
    }
    this.leaf = opened;
    if (opened === null) this.startLeaf(line, from, lazy, null, 0);
    else if (typeof opened === 'object' && this.closesConcrete(opened, line, from)) this.leaf = null;
  }

  private markHeadRow(line: string, at: number): void {
    this.headRow = line;
    this.headRowAt = at;
  }

  /**
   * The block that the text at `at` opens, other than a paragraph: the open
   * block, null for one that ends on its own line, undefined for none.
   */
  private openLeaf(line: string, at: number, interrupt: boolean, lazy: boolean): Leaf | undefined {
    const first = line.charCodeAt(at);
    if (first === BACKTICK || first === TILDE) {
      const size = runLength(line, at, first);
      if (size < 3 || (first === BACKTICK && line.includes('`', at + size))) return undefined;
      return { kind: 'fence', marker: first, size };
    }
    if (first === DOLLAR) {
      const size = runLength(line, at, DOLLAR);
      const opening = classifyMathOpening(size, scanMathLine(line, at + size));
      if (opening === 'none') return undefined;
      return opening === 'block' ? { kind: 'math', size } : null;
    }
    if (first === LESS) {
      const html = openHtmlBlock(line, at, interrupt, lazy);
      if (html === null) return undefined;
      return html.closed ? null : { kind: 'html', end: html.end, anyTag: html.anyTag };
    }
    if (first === HASH) return isAtxHeading(line, at) ? null : undefined;
    return isThematicBreak(line, at) ? null : undefined;
  }
}
