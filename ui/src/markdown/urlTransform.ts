import { WIKI_LINK_SCHEME } from './wikiLinks';

const SAFE_PROTOCOLS = new Set(['http', 'https', 'irc', 'ircs', 'mailto', 'xmpp']);

/**
 * The URL rule for link addresses and image sources: wiki-link addresses,
 * relative addresses and the safe protocols pass; anything else (javascript:,
 * data:, file:, …) becomes the empty address.
 */
export function transformMarkdownUrl(value: string): string {
  if (value.startsWith(WIKI_LINK_SCHEME)) return value;
  const colon = value.indexOf(':');
  if (colon === -1) return value;
  const beforeColon = value.slice(0, colon);
  if (/[/?#]/.test(beforeColon)) return value;
  return SAFE_PROTOCOLS.has(beforeColon.toLowerCase()) ? value : '';
}

/**
 * Addresses that leave the page: exactly those the window hands to the
 * system (web pages and mail), so a link marked external is never dropped.
 * A protocol-relative "//host/x" is not among them: inside the window it
 * resolves against the application's own scheme, which nothing outside
 * opens, so it stays on the page like any other relative address.
 */
export function isExternalHref(href: string): boolean {
  return /^(https?:\/\/|mailto:)/i.test(href);
}
