// Placeholder until wiki links land: the address scheme and its decoder.
export const WIKI_LINK_SCHEME = 'orvane-wiki:';

export interface WikiLinkPayload {
  target: string;
  heading: string | null;
}

export function decodeWikiLinkHref(_href: string): WikiLinkPayload | null {
  return null;
}
