// Where an HTML block opens and ends, read line by line as the Markdown
// reader reads it. Inside an HTML block nothing else opens: a `$$` or a fence
// there is part of the block, so whoever cuts a document must know where
// these blocks run.
//
// Blocks opened by `<pre`, `<script`, `<style` and `<textarea`, by a comment,
// a processing instruction, a declaration or CDATA run to their own end
// marker, however many blank lines they hold. Blocks opened by a known block
// tag, or by any other tag alone on its line, end before the first blank line.
// The end markers follow the reader's own scan, which differs from a plain
// substring search in places (`<!-->` is a whole comment; `]]]>` does not end
// CDATA).

/** How an open HTML block ends: at its end marker, or before a blank line. */
export type HtmlBlockEnd = 'raw' | 'comment' | 'instruction' | 'declaration' | 'cdata' | 'blank';

const BLOCK_NAMES = new Set([
  'address', 'article', 'aside', 'base', 'basefont', 'blockquote', 'body', 'caption', 'center', 'col', 'colgroup',
  'dd', 'details', 'dialog', 'dir', 'div', 'dl', 'dt', 'fieldset', 'figcaption', 'figure', 'footer', 'form', 'frame',
  'frameset', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'head', 'header', 'hr', 'html', 'iframe', 'legend', 'li', 'link',
  'main', 'menu', 'menuitem', 'nav', 'noframes', 'ol', 'optgroup', 'option', 'p', 'param', 'search', 'section',
  'summary', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'title', 'tr', 'track', 'ul',
]);
const RAW_NAMES = new Set(['pre', 'script', 'style', 'textarea']);
const RAW_NAME_MAX = 8;

const LESS = 0x3c;
const GREATER = 0x3e;
const SLASH = 0x2f;
const BANG = 0x21;
const QUESTION = 0x3f;
const DASH = 0x2d;
const BRACKET_CLOSE = 0x5d;
const EQUALS = 0x3d;

function isAlpha(code: number): boolean {
  return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);
}

function isAlphanumeric(code: number): boolean {
  return isAlpha(code) || (code >= 0x30 && code <= 0x39);
}

function isSpace(code: number): boolean {
  return code === 0x20 || code === 0x09;
}

// The end scan's states, as the reader names them.
const enum Scan {
  Plain,
  CommentDash,
  DeclarationInside,
  RawTagOpen,
  RawEndTag,
  CdataInside,
}

/** Whether `line`, read from `from` in scan state `state`, holds the end marker of a block ending at `end`. */
function scanForEnd(end: HtmlBlockEnd, line: string, from: number, state: Scan): boolean {
  let name = '';
  let index = from;
  while (index < line.length) {
    const code = line.charCodeAt(index);
    switch (state) {
      case Scan.CommentDash:
        if (code === DASH) {
          state = Scan.DeclarationInside;
          index += 1;
        } else state = Scan.Plain;
        break;
      case Scan.DeclarationInside:
        if (code === GREATER) return true;
        if (code === DASH && end === 'comment') index += 1;
        else state = Scan.Plain;
        break;
      case Scan.RawTagOpen:
        if (code === SLASH) {
          name = '';
          state = Scan.RawEndTag;
          index += 1;
        } else state = Scan.Plain;
        break;
      case Scan.RawEndTag:
        if (code === GREATER && RAW_NAMES.has(name.toLowerCase())) return true;
        if (code !== GREATER && isAlpha(code) && name.length < RAW_NAME_MAX) {
          name += line[index];
          index += 1;
        } else state = Scan.Plain;
        break;
      case Scan.CdataInside:
        if (code === BRACKET_CLOSE) {
          state = Scan.DeclarationInside;
          index += 1;
        } else state = Scan.Plain;
        break;
      default:
        index += 1;
        if (code === DASH && end === 'comment') state = Scan.CommentDash;
        else if (code === LESS && end === 'raw') state = Scan.RawTagOpen;
        else if (code === GREATER && end === 'declaration') return true;
        else if (code === QUESTION && end === 'instruction') state = Scan.DeclarationInside;
        else if (code === BRACKET_CLOSE && end === 'cdata') state = Scan.CdataInside;
    }
  }
  return false;
}

/** Whether a line inside an open block, read from `from`, ends it: a marker on it, or a blank line. */
export function endsHtmlBlock(end: HtmlBlockEnd, line: string, from: number): boolean {
  if (end === 'blank') {
    for (let index = from; index < line.length; index += 1) if (!isSpace(line.charCodeAt(index))) return false;
    return true;
  }
  return scanForEnd(end, line, from, Scan.Plain);
}

/** An HTML block opened on a line: how it ends, and whether it ended on that line already. */
export interface HtmlBlockOpening {
  end: HtmlBlockEnd;
  closed: boolean;
  /**
   * Opened by a tag of no known block name. Whether such a block interrupts
   * a paragraph is only settled once the reader has read on past its line.
   */
  anyTag: boolean;
}

function opened(end: HtmlBlockEnd, line: string, from: number, state: Scan): HtmlBlockOpening {
  return { end, closed: scanForEnd(end, line, from, state), anyTag: false };
}

const enum Tag {
  NameBefore,
  NameAfter,
  ValueBefore,
}

function isNameStart(code: number): boolean {
  return code === 0x3a || code === 0x5f || isAlpha(code);
}

function isNamePart(code: number): boolean {
  return isNameStart(code) || code === DASH || code === 0x2e || (code >= 0x30 && code <= 0x39);
}

/** Codes that end an unquoted attribute value. */
function endsUnquoted(code: number): boolean {
  return code === -1 || isSpace(code) || [0x22, 0x27, SLASH, LESS, EQUALS, GREATER, 0x60].includes(code);
}

/** Whether the text after a tag's name, from `from`, completes the tag and leaves only blanks on the line. */
function completesTag(line: string, from: number, closing: boolean): boolean {
  let index = from;
  const at = () => (index < line.length ? line.charCodeAt(index) : -1);
  let state = closing ? Tag.NameAfter : Tag.NameBefore;
  for (;;) {
    const code = at();
    if (isSpace(code)) {
      index += 1;
      continue;
    }
    if (closing || (state === Tag.NameBefore && !isNameStart(code) && code !== SLASH)) break;
    if (state === Tag.NameBefore && code === SLASH) {
      index += 1;
      break;
    }
    if (state === Tag.NameBefore) {
      while (isNamePart(at())) index += 1;
      state = Tag.NameAfter;
    } else if (state === Tag.NameAfter) {
      if (code !== EQUALS) state = Tag.NameBefore;
      else {
        index += 1;
        state = Tag.ValueBefore;
      }
    } else if (code === -1 || code === LESS || code === EQUALS || code === GREATER || code === 0x60) {
      return false;
    } else if (code === 0x22 || code === 0x27) {
      const close = line.indexOf(String.fromCharCode(code), index + 1);
      if (close === -1) return false;
      index = close + 1;
      const next = at();
      if (!(next === SLASH || next === GREATER || isSpace(next))) return false;
      state = Tag.NameBefore;
    } else {
      while (!endsUnquoted(at())) index += 1;
      state = Tag.NameAfter;
    }
  }
  if (at() !== GREATER) return false;
  index += 1;
  while (isSpace(at())) index += 1;
  return index === line.length;
}

/**
 * The HTML block that `line` opens at `from` (its `<`), or null. A block that
 * ends only before a blank line and is opened by a tag of no known block name
 * may not interrupt a paragraph, except on a line lazily continuing one.
 */
export function openHtmlBlock(line: string, from: number, interrupt: boolean, lazy: boolean): HtmlBlockOpening | null {
  if (line.charCodeAt(from) !== LESS) return null;
  let index = from + 1;
  const code = line.charCodeAt(index);
  if (code === BANG) {
    const next = line.charCodeAt(index + 1);
    if (next === DASH) return line.charCodeAt(index + 2) === DASH ? opened('comment', line, index + 3, Scan.DeclarationInside) : null;
    if (line.startsWith('[CDATA[', index + 1)) return opened('cdata', line, index + 8, Scan.Plain);
    if (isAlpha(next)) return opened('declaration', line, index + 2, Scan.DeclarationInside);
    return null;
  }
  if (code === QUESTION) return opened('instruction', line, index + 1, Scan.DeclarationInside);
  const closing = code === SLASH;
  if (closing) index += 1;
  if (!isAlpha(line.charCodeAt(index))) return null;
  const nameStart = index;
  while (index < line.length && (isAlphanumeric(line.charCodeAt(index)) || line.charCodeAt(index) === DASH)) index += 1;
  const after = index < line.length ? line.charCodeAt(index) : -1;
  if (!(after === -1 || after === SLASH || after === GREATER || isSpace(after))) return null;
  const name = line.slice(nameStart, index).toLowerCase();
  if (!closing && after !== SLASH && RAW_NAMES.has(name)) return opened('raw', line, index, Scan.Plain);
  if (BLOCK_NAMES.has(name)) {
    if (after === SLASH && line.charCodeAt(index + 1) !== GREATER) return null;
    return { end: 'blank', closed: false, anyTag: false };
  }
  if (interrupt && !lazy) return null;
  return completesTag(line, index, closing) ? { end: 'blank', closed: false, anyTag: true } : null;
}
