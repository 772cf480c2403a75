import { isWhitespaceCode, trimWhitespace } from './whitespace';

const FALLBACK_SLUG = 'section';
const HYPHEN = 0x2d;

const LETTER_OR_NUMBER = /^[\p{L}\p{N}]$/u;

/**
 * A heading's anchor id: trimmed, lower-cased (final sigma included), only
 * letters, numbers, whitespace and "-" kept, whitespace and "-" runs folded to
 * one "-", one "-" cut at each end, "section" when nothing is left.
 */
export function slugify(text: string): string {
  // toLowerCase applies the full Unicode mapping with the final-sigma rule, independent of locale.
  const lowered = trimWhitespace(text).toLowerCase();
  let slug = '';
  let pendingSeparator = false;
  for (const character of lowered) {
    const code = character.charCodeAt(0);
    if (isWhitespaceCode(code) || code === HYPHEN) {
      pendingSeparator = true;
    } else if (LETTER_OR_NUMBER.test(character)) {
      // Separators at either end are dropped, as the single "-" cut there.
      if (pendingSeparator && slug !== '') slug += '-';
      pendingSeparator = false;
      slug += character;
    }
  }
  return slug === '' ? FALLBACK_SLUG : slug;
}

/**
 * Numbers slugs in document order: the first use of a slug keeps it, the
 * n-th becomes slug-n. Only base slugs are counted, so a heading whose own
 * text slugs to "a-2" is not renumbered by an earlier duplicate "a".
 */
export class HeadingCounter {
  private readonly counts = new Map<string, number>();

  nextId(slug: string): string {
    const seen = this.counts.get(slug) ?? 0;
    this.counts.set(slug, seen + 1);
    return seen === 0 ? slug : `${slug}-${seen + 1}`;
  }
}
