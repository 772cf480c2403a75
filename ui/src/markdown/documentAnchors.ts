// A long document keeps only the parts near the view on the page, so an
// anchor may not be there when something scrolls to it. The shown document
// registers how to bring a part back; every heading scroll asks for it first.

type Revealer = (id: string) => void;

let revealer: Revealer | null = null;

/** Registers the shown document's revealer; the returned function removes it. */
export function setAnchorRevealer(next: Revealer): () => void {
  revealer = next;
  return () => {
    if (revealer === next) revealer = null;
  };
}

/** Puts the part holding the element with this id on the page, if it is not there. */
export function revealAnchor(id: string): void {
  revealer?.(id);
}
