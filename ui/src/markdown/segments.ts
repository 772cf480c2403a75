// Cuts a document into segments that parse, one by one, into the blocks the
// whole text parses into. Parsing in segments keeps the time linear on
// documents where one parse over the whole text is not, and lets the top of
// a long document paint before the rest is parsed.
//
// A cut goes only where no block can continue across it: after a blank line,
// before a line that starts at column 0 and is not a list marker, outside
// fenced code, display maths and the HTML blocks that run to an end marker.
// A document with link or footnote definitions is never cut, since a
// definition anywhere changes what a reference everywhere means.

import { classifyMathOpening, closesMathBlock, scanMathLine } from './mathLines';

/**
 * The first segment is small, so that the top of the document paints at
 * once; the next ones grow to the size that keeps the parse linear without
 * paying each segment's fixed cost too often.
 */
export const FIRST_SEGMENT_SIZE = 2 * 1024;
export const SECOND_SEGMENT_SIZE = 16 * 1024;
export const SEGMENT_SIZE = 64 * 1024;

/** The size limit of the segment after one cut at `limit`: the small first one, then growing. */
export function growLimit(limit: number): number {
  return limit === FIRST_SEGMENT_SIZE ? SECOND_SEGMENT_SIZE : SEGMENT_SIZE;
}

const DEFINITION = /^ {0,3}\[(?:[^\\\]\n]|\\.)+\]:/m;
const LIST_MARKER = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
const MATH_OPEN = /^ {0,3}(\${2,})/;
const HTML_END_MARKERS: Array<[RegExp, RegExp]> = [
  [/^ {0,3}<(?:script|pre|style|textarea)(?:\s|>|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

type Block = { kind: 'fence'; marker: string } | { kind: 'math'; size: number } | { kind: 'html'; end: RegExp } | null;

function isBlank(line: string): boolean {
  return /^[ \t]*$/.test(line);
}

function closesFence(line: string, marker: string): boolean {
  const match = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(line);
  return match !== null && match[1][0] === marker[0] && match[1].length >= marker.length;
}

/** The block that `line` opens and that may hold blank lines, or null. */
function opensBlock(line: string): Block {
  const fence = FENCE_OPEN.exec(line);
  if (fence && !(fence[1][0] === '`' && fence[2].includes('`'))) return { kind: 'fence', marker: fence[1] };
  const math = MATH_OPEN.exec(line);
  if (math) {
    // A formula closed on its own line, like a paragraph, holds no blank line.
    const size = math[1].length;
    return classifyMathOpening(size, scanMathLine(line, math[0].length)) === 'block' ? { kind: 'math', size } : null;
  }
  for (const [start, end] of HTML_END_MARKERS) {
    if (!start.test(line)) continue;
    // An end marker on the opening line closes the block at once.
    return end.test(line.replace(start, '')) ? null : { kind: 'html', end };
  }
  return null;
}

function closesBlock(block: NonNullable<Block>, line: string): boolean {
  if (block.kind === 'fence') return closesFence(line, block.marker);
  if (block.kind === 'math') return closesMathBlock(block.size, scanMathLine(line));
  return block.end.test(line);
}

function canStartSegment(line: string): boolean {
  const first = line.charCodeAt(0);
  return line.length > 0 && first !== 0x20 && first !== 0x09 && !LIST_MARKER.test(line);
}

/**
 * The segments of `text`, in order; joined they are the text. Each is found
 * only when asked for, so the first one is parsed before the rest of a long
 * document has been scanned. `nextLimit` gives the size a segment may reach
 * from the previous one's limit; it is asked once the previous segment was
 * taken, so a caller may size the next one by how long that one took.
 */
export function* splitSegments(text: string, nextLimit: (limit: number) => number = growLimit): Generator<string> {
  if (text.length <= FIRST_SEGMENT_SIZE || DEFINITION.test(text)) {
    yield text;
    return;
  }
  let segmentStart = 0;
  let limit = FIRST_SEGMENT_SIZE;
  let block: Block = null;
  let previousBlank = false;
  let lineStart = 0;
  while (lineStart < text.length) {
    const newline = text.indexOf('\n', lineStart);
    const lineEnd = newline === -1 ? text.length : newline;
    const line = text.slice(lineStart, lineEnd).replace(/\r$/, '');
    if (block !== null) {
      if (closesBlock(block, line)) block = null;
      previousBlank = false;
    } else {
      if (previousBlank && lineStart - segmentStart >= limit && canStartSegment(line)) {
        yield text.slice(segmentStart, lineStart);
        segmentStart = lineStart;
        limit = nextLimit(limit);
      }
      block = opensBlock(line);
      previousBlank = block === null && isBlank(line);
    }
    lineStart = lineEnd + 1;
  }
  if (segmentStart < text.length) yield text.slice(segmentStart);
}
