// A long document keeps only the parts near the view on the page, so an
// anchor may not be there when something scrolls to it. The shown document
// registers how to bring a part back; every heading scroll asks for it first.

/** Ends what a reveal holds still for the scroll to the anchor. */
export type Release = () => void;

type Revealer = (id: string) => Release;

let revealer: Revealer | null = null;

const NOTHING_HELD: Release = () => {};

/** Registers the shown document's revealer; the returned function removes it. */
export function setAnchorRevealer(next: Revealer): () => void {
  revealer = next;
  return () => {
    if (revealer === next) revealer = null;
  };
}

/**
 * Puts the part holding the element with this id on the page, if it is not
 * there, and keeps the layout above it still until the returned function is
 * called (the scroll to it has ended), so the scroll's aim stays true.
 */
export function revealAnchor(id: string): Release {
  return revealer?.(id) ?? NOTHING_HELD;
}

// Links into a note name a heading by its text as the writer sees it, and
// the view's id for a heading with a formula is slugged from more text than
// is shown. The shown document registers how such an id finds its heading,
// and whether a scroll has to wait for parts still to arrive.

/** The id to scroll to for the one asked for, or null when it is to be awaited. */
type Resolver = (id: string) => string | null;

let resolver: Resolver | null = null;

/** Registers the shown document's resolver; the returned function removes it. */
export function setAnchorResolver(next: Resolver): () => void {
  resolver = next;
  return () => {
    if (resolver === next) resolver = null;
  };
}

/**
 * The id of the element a scroll to `id` goes to: the id itself when no
 * document says otherwise, null when the shown document has taken the
 * scroll over until its parts arrive.
 */
export function resolveAnchor(id: string): string | null {
  return resolver ? resolver(id) : id;
}
