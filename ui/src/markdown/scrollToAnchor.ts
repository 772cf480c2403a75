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

/** Where the element's top edge sits in the column's content, scroll offset included. */
function contentTop(element: Element, container: HTMLElement): number {
  return element.getBoundingClientRect().top - container.getBoundingClientRect().top - container.clientTop + container.scrollTop;
}

/**
 * The column's scroll offset that brings the element's top edge (less its
 * scroll margin) to the top of the column, below the column's scroll padding
 * (what stays on top of its content).
 */
function offsetFor(element: Element, container: HTMLElement): number {
  const margin = Number.parseFloat(getComputedStyle(element).scrollMarginTop) || 0;
  const padding = Number.parseFloat(getComputedStyle(container).scrollPaddingTop) || 0;
  return contentTop(element, container) - margin - padding;
}

/**
 * Brings the element's top edge (less its scroll margin) to the top of the
 * column that scrolls it, below the column's scroll padding. Near the end of
 * the document the column stops at its last line, which leaves the element
 * lower down but in view.
 */
export function scrollElementToTop(element: Element, behavior: ScrollBehavior = 'auto'): boolean {
  const container = findScrollContainer(element);
  if (!container) return false;
  container.scrollTo({ top: offsetFor(element, container), behavior });
  return true;
}

/** Frames without movement, at the offset aimed at, after which a scroll has ended. */
const QUIET_FRAMES = 3;
/** The same for a scroll that stopped elsewhere, or has not begun yet. */
const STOPPED_FRAMES = 20;
/** However the frames go, a landing is over after this long. */
const LANDING_LIMIT_MS = 3000;
/** What the reader does to take the column over from a scroll under way. */
const TAKE_OVER_EVENTS = ['wheel', 'touchstart', 'pointerdown'] as const;

/** Ends the landing under way, if any, without its last step. */
let abandonLanding: (() => void) | null = null;

/**
 * Waits, a frame at a time, until the column's scroll has ended or the
 * reader has taken the column over, then calls `done`. Should the element
 * have moved inside the content meanwhile (the layout above it changed), the
 * view first moves by as much, so the element sits where it was aimed, or
 * where the reader took it.
 */
function watchLanding(element: Element, container: HTMLElement, aim: number, done: () => void) {
  abandonLanding?.();
  const place = contentTop(element, container);
  const started = performance.now();
  let last = container.scrollTop;
  let quiet = 0;
  let frame = 0;
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const type of TAKE_OVER_EVENTS) container.removeEventListener(type, finish);
    window.removeEventListener('keydown', finish);
    if (abandonLanding === abandon) abandonLanding = null;
  };
  const abandon = () => {
    stop();
    done();
  };
  function finish() {
    stop();
    const drift = element.isConnected ? contentTop(element, container) - place : 0;
    if (Math.abs(drift) >= 1) container.scrollTo({ top: container.scrollTop + drift, behavior: 'auto' });
    done();
  }
  const step = () => {
    const top = container.scrollTop;
    quiet = top === last ? quiet + 1 : 0;
    last = top;
    const furthest = Math.max(0, container.scrollHeight - container.clientHeight);
    const reached = Math.abs(top - Math.min(Math.max(aim, 0), furthest)) <= 1;
    if (quiet >= (reached ? QUIET_FRAMES : STOPPED_FRAMES) || performance.now() - started > LANDING_LIMIT_MS) finish();
    else frame = requestAnimationFrame(step);
  };
  for (const type of TAKE_OVER_EVENTS) container.addEventListener(type, finish, { passive: true });
  window.addEventListener('keydown', finish);
  abandonLanding = abandon;
  frame = requestAnimationFrame(step);
}

/** The first element with the id inside the rendered document, or null. */
function findAnchor(id: string): Element | null {
  // Only inside the article: a heading whose id is "root" (or any other id of
  // the page's own elements) must not resolve to the mount element.
  const article = document.querySelector('article.markdown-body');
  if (!article) return null;
  for (const element of article.querySelectorAll('[id]')) {
    if (element.id === id) return element;
  }
  return null;
}

/**
 * Scrolls the document's column to the first element with the id; false when
 * there is none. A long document keeps only the parts near the view on the
 * page, so the part holding the id is put back first, and the parts above it
 * keep still until the scroll has ended: a smooth scroll is aimed once, and
 * a part laid out anew on its way would move the heading from under it.
 */
export function scrollToAnchor(id: string, behavior: ScrollBehavior = 'auto'): boolean {
  const release = revealAnchor(id);
  const element = findAnchor(id);
  const container = element && findScrollContainer(element);
  if (!element || !container) {
    release();
    return false;
  }
  const aim = offsetFor(element, container);
  container.scrollTo({ top: aim, behavior });
  watchLanding(element, container, aim, release);
  return true;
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
