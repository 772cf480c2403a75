// Cuts a document into segments that parse, one by one, into the blocks the
// whole text parses into. Parsing in segments keeps the time linear on
// documents where one parse over the whole text is not, and lets the top of
// a long document paint before the rest is parsed.
//
// A cut goes only where no block can continue across it: after a blank line,
// before a line that starts at column 0 and is not a list marker, and outside
// the blocks that run on through blank lines (fenced code, display maths, the
// HTML blocks that run to an end marker), followed as the reader reads them
// (see blockTracker.ts), nor before a line that the blocks before it make
// the reader read otherwise. A document with link or footnote definitions is
// never cut, since a definition anywhere changes what a reference everywhere
// means.

import { LineEnds, textStart } from './blockLines';
import { BlockTracker } from './blockTracker';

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

// A definition may stand in a quote or a list item, and its label may run
// over lines; the reader takes labels of up to 999 characters.
const DEFINITION = /^[ \t]*(?:(?:>|[-+*]|\d{1,9}[.)])[ \t]*)*\[(?:[^\\\]]|\\[^]){1,999}\]:/m;
const LIST_MARKER = /^(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;
const BYTE_ORDER_MARK = 0xfeff;

/** Whether the reader finds a definition in `text`: it drops a byte-order mark that starts it, so one may stand right after the mark. */
function hasDefinition(text: string): boolean {
  return DEFINITION.test(text.slice(textStart(text)));
}

function isBlank(line: string): boolean {
  for (let index = 0; index < line.length; index += 1) {
    const code = line.charCodeAt(index);
    if (code !== 0x20 && code !== 0x09) return false;
  }
  return true;
}

/**
 * Whether a segment may start with `line`. A byte-order mark is dropped by
 * the reader at the start of a text, so one that opens a segment would vanish.
 */
function canStartSegment(line: string): boolean {
  const first = line.charCodeAt(0);
  return line.length > 0 && first !== 0x20 && first !== 0x09 && first !== BYTE_ORDER_MARK && !LIST_MARKER.test(line);
}

/**
 * The segments of `text`, in order; joined they are the text. Each is found
 * only when asked for, so the first one is parsed before the rest of a long
 * document has been scanned. `nextLimit` gives the size a segment may reach
 * from the previous one's limit; it is asked once the previous segment was
 * taken, so a caller may size the next one by how long that one took.
 */
export function* splitSegments(text: string, nextLimit: (limit: number) => number = growLimit): Generator<string> {
  if (text.length <= FIRST_SEGMENT_SIZE || hasDefinition(text)) {
    yield text;
    return;
  }
  let segmentStart = 0;
  let limit = FIRST_SEGMENT_SIZE;
  const blocks = new BlockTracker();
  let previousBlank = false;
  let lineStart = textStart(text);
  const lineEnds = new LineEnds(text);
  while (lineStart < text.length) {
    const lineEnd = lineEnds.endOf(lineStart);
    const line = text.slice(lineStart, lineEnd);
    if (previousBlank && lineStart - segmentStart >= limit && canStartSegment(line) && blocks.readsAsAtStart(line)) {
      yield text.slice(segmentStart, lineStart);
      segmentStart = lineStart;
      limit = nextLimit(limit);
    }
    blocks.read(line);
    previousBlank = isBlank(line) && !blocks.holdsBlankLines;
    lineStart = lineEnds.nextStart(lineEnd);
  }
  if (segmentStart < text.length) yield text.slice(segmentStart);
}
