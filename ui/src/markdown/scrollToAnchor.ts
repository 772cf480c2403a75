import { revealAnchor } from './documentAnchors';

/**
 * Scrolling inside the rendered document. Element.scrollIntoView would also
 * scroll every ancestor that can be scrolled by script, the shell's clipped
 * root included, and push the header out of the window with no way back;
 * these helpers move only the column that holds the article.
 */

function scrollsVertically(element: Element): boolean {
  const { overflowY } = getComputedStyle(element);
  return overflowY === 'auto' || overflowY === 'scroll';
}

/** The nearest ancestor of the element that scrolls vertically, or null. */
export function findScrollContainer(element: Element): HTMLElement | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    if (scrollsVertically(parent)) return parent;
  }
  return null;
}

/**
 * Brings the element's top edge (less its scroll margin) to the top of the
 * column that scrolls it, below the column's scroll padding (what stays on
 * top of its content). Near the end of the document the column stops at its
 * last line, which leaves the element lower down but in view.
 */
export function scrollElementToTop(element: Element, behavior: ScrollBehavior = 'auto'): boolean {
  const container = findScrollContainer(element);
  if (!container) return false;
  const margin = Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
  const padding = Number.parseFloat(getComputedStyle(container).scrollPaddingTop) || 0;
  const offset = element.getBoundingClientRect().top - container.getBoundingClientRect().top - container.clientTop;
  container.scrollTo({ top: container.scrollTop + offset - margin - padding, behavior });
  return true;
}

/**
 * The first element with the id inside the rendered document, or null. A
 * long document keeps only the parts near the view on the page, so the part
 * holding the id is put back first.
 */
export function findAnchor(id: string): Element | null {
  revealAnchor(id);
  // Only inside the article: a heading whose id is "root" (or any other id of
  // the page's own elements) must not resolve to the mount element.
  const article = document.querySelector('article.markdown-body');
  if (!article) return null;
  for (const element of article.querySelectorAll('[id]')) {
    if (element.id === id) return element;
  }
  return null;
}

/** Scrolls the document's column to the first element with the id; false when there is none. */
export function scrollToAnchor(id: string, behavior: ScrollBehavior = 'auto'): boolean {
  const element = findAnchor(id);
  return element !== null && scrollElementToTop(element, behavior);
}

/** The id a fragment address names, or null when the address is not a fragment. */
export function fragmentId(href: string): string | null {
  if (!href.startsWith('#')) return null;
  try {
    return decodeURIComponent(href.slice(1));
  } catch {
    return href.slice(1);
  }
}
