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
