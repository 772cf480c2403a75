// Wiki links as the page carries them: the inner text of `[[...]]` becomes a
// payload, and the payload travels inside an ordinary link address so that
// react-markdown's conversion and the URL rule pass it through untouched.

export const WIKI_LINK_SCHEME = 'orvane-wiki:';

export interface WikiLinkPayload {
  target: string;
  heading: string | null;
}

export interface ParsedWikiLink {
  payload: WikiLinkPayload;
  label: string;
}

/** The text before the first `separator`, and the rest after it (absent when it does not occur). */
export function splitOnce(text: string, separator: string): [string, string | undefined] {
  const at = text.indexOf(separator);
  if (at < 0) return [text, undefined];
  return [text.slice(0, at), text.slice(at + separator.length)];
}

/**
 * Reads the text between `[[` and `]]`: target before the first "#", heading
 * after it, alias after the first "|". Nothing when neither a target nor a
 * heading remains after trimming. JavaScript's `trim` strips exactly the
 * page's whitespace set.
 *
 * "\|" stands for "|": in a table row authors escape the alias bar so that
 * it does not end the cell, and the knowledge index reads it the same way.
 */
export function parseWikiLinkInner(inner: string): ParsedWikiLink | null {
  const [linkPart, alias] = splitOnce(inner.replaceAll('\\|', '|'), '|');
  const [targetText, headingText] = splitOnce(linkPart, '#');
  const target = targetText.trim();
  const trimmedHeading = headingText?.trim() ?? '';
  const heading = trimmedHeading === '' ? null : trimmedHeading;
  if (target === '' && heading === null) return null;

  const trimmedAlias = alias?.trim() ?? '';
  const label = trimmedAlias !== '' ? trimmedAlias : [target, heading ?? ''].filter((part) => part !== '').join('#');
  return { payload: { target, heading }, label };
}

/** The link address carrying `payload`; keys in the order target, heading. */
export function encodeWikiLinkHref(payload: WikiLinkPayload): string {
  return WIKI_LINK_SCHEME + encodeURIComponent(JSON.stringify({ target: payload.target, heading: payload.heading }));
}

function isPayloadShape(value: unknown): value is WikiLinkPayload {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return typeof record.target === 'string' && (record.heading === null || typeof record.heading === 'string');
}

/**
 * The payload of a wiki-link address, or null. Anyone can hand-write such an
 * address in a document, so the decoded value is checked before a chip is
 * built from it: a target that is not text would break the chip's click.
 */
export function decodeWikiLinkHref(href: string): WikiLinkPayload | null {
  if (typeof href !== 'string' || !href.startsWith(WIKI_LINK_SCHEME)) return null;
  let value: unknown;
  try {
    value = JSON.parse(decodeURIComponent(href.slice(WIKI_LINK_SCHEME.length)));
  } catch {
    return null;
  }
  if (!isPayloadShape(value)) return null;
  return { target: value.target, heading: value.heading };
}
