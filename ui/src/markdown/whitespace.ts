// The whitespace of the Markdown view, the table of contents and the wiki
// links: the characters JavaScript's \s matches, listed out so that no
// engine difference can change a slug.
const WHITESPACE_CODES = new Set<number>([
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
  0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff,
]);

export function isWhitespaceCode(code: number): boolean {
  return WHITESPACE_CODES.has(code);
}

// A loop rather than /\s+$/: that pattern retries from every blank of a long
// inner run and turns quadratic on lines of many spaces.
export function trimWhitespace(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && WHITESPACE_CODES.has(text.charCodeAt(start))) start += 1;
  while (end > start && WHITESPACE_CODES.has(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(start, end);
}
