import { resolveAnchor, revealAnchor } from './documentAnchors';
import { readingPlaceOf } from './readingPlace';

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
/** The same for a smooth scroll that stopped elsewhere, or has not begun yet. */
const STOPPED_FRAMES = 20;
/** However the frames go, a smooth scroll is taken as over after this long. */
const TRAVEL_LIMIT_MS = 3000;
/** A landing on a note that keeps rendering lets go after this long all the same. */
const LANDING_LIMIT_MS = 30000;
/** Keys that scroll the column: pressing one takes the column over from a landing. */
const SCROLL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);

interface Landing {
  id: string;
  article: Element;
  /** Ends the landing without its last step. */
  abandon(): void;
}

/** The landing under way, if any. */
let landing: Landing | null = null;

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

/** Whether the document is still arriving: later parts lengthen it below the heading. */
function rendering(article: Element): boolean {
  return article.getAttribute('aria-busy') === 'true';
}

/**
 * Waits, a frame at a time, until the column's scroll has ended, then calls
 * `release` (the boxes held still may change) and keeps the element where it
 * was aimed until the document has stopped arriving and nothing has moved
 * the element for a few frames. The document's end as it stood when the
 * scroll began may have stopped the column short, and boxes laid out anew
 * move the element: each frame aims again. The reader takes the column over
 * with the wheel, a touch, the scroll bar or a scrolling key, from where the
 * landing's scroll had carried the view but never past the element, so a
 * smooth scroll aimed at an element that has moved since leaves nothing
 * behind; a click on the text scrolls nothing and leaves the landing going.
 * Leaving the note ends the landing.
 */
function watchLanding(
  id: string,
  element: Element,
  container: HTMLElement,
  article: Element,
  from: number,
  behavior: ScrollBehavior,
  release: () => void,
) {
  let heading = element;
  let hold = release;
  const started = performance.now();
  /** Where the view has the element at its place, or the document's end as it stands. */
  const target = () => clamp(offsetFor(heading, container), 0, Math.max(0, container.scrollHeight - container.clientHeight));
  // Where the smooth scroll ends.
  const destination = target();
  let travelling = behavior === 'smooth';
  let released = false;
  let last = container.scrollTop;
  let still = 0;
  let quiet = 0;
  let frame = 0;
  const letGo = () => {
    if (released) return;
    released = true;
    hold();
  };
  const stop = () => {
    cancelAnimationFrame(frame);
    container.removeEventListener('wheel', takeOver);
    container.removeEventListener('touchstart', takeOver);
    container.removeEventListener('pointerdown', onPointerDown);
    window.removeEventListener('keydown', onKeyDown, true);
    if (landing === current) landing = null;
  };
  const abandon = () => {
    stop();
    letGo();
  };
  function takeOver() {
    stop();
    if (!heading.isConnected || !container.isConnected) return letGo();
    const aim = target();
    const top = container.scrollTop;
    // An instant scroll also ends a smooth one under way.
    const kept = clamp(top, Math.min(from, aim), Math.max(from, aim));
    if (kept !== top || travelling) container.scrollTo({ top: kept, behavior: 'auto' });
    // Boxes held still get their markup now: the element stays where it is in the view.
    const before = heading.getBoundingClientRect().top;
    letGo();
    const drift = heading.isConnected ? heading.getBoundingClientRect().top - before : 0;
    if (Math.abs(drift) >= 1) container.scrollTo({ top: container.scrollTop + drift, behavior: 'auto' });
  }
  function onPointerDown(event: PointerEvent) {
    // On the column itself, where its scroll bar is (an overlay one takes no
    // width of its own); not on the text, where a click scrolls nothing.
    if (event.target === container) takeOver();
  }
  function onKeyDown(event: KeyboardEvent) {
    if (SCROLL_KEYS.has(event.key)) takeOver();
  }
  const step = () => {
    if (!article.isConnected || !container.isConnected) return abandon();
    // The heading's box gave up its markup (the view's first report on a new
    // box may call it far away once the hold has ended): it is put back.
    if (!heading.isConnected) {
      const again = revealAnchor(id);
      const found = findAnchor(id);
      if (!found) {
        again();
        return abandon();
      }
      heading = found;
      // The reveal replaced the earlier hold, whose release no longer counts.
      hold = again;
      released = false;
    }
    const now = performance.now();
    if (travelling) {
      const top = container.scrollTop;
      still = top === last ? still + 1 : 0;
      last = top;
      const reached = Math.abs(top - destination) <= 1;
      travelling = still < (reached ? QUIET_FRAMES : STOPPED_FRAMES) && now - started <= TRAVEL_LIMIT_MS;
    }
    if (!travelling) {
      const aim = target();
      const moved = Math.abs(container.scrollTop - aim) >= 1;
      if (moved) container.scrollTo({ top: aim, behavior: 'auto' });
      // Whatever changes above it once the landing is over, the heading stays.
      readingPlaceOf(heading)?.keep(heading);
      quiet = moved ? 0 : quiet + 1;
      // The scroll has ended: the boxes held still may be laid out now, and
      // the next frames bring the element back should they move it.
      if (!released) letGo();
      else if ((quiet >= QUIET_FRAMES && !rendering(article)) || now - started > LANDING_LIMIT_MS) return abandon();
    }
    frame = requestAnimationFrame(step);
  };
  const current: Landing = { id, article, abandon };
  container.addEventListener('wheel', takeOver, { passive: true });
  container.addEventListener('touchstart', takeOver, { passive: true });
  container.addEventListener('pointerdown', onPointerDown);
  // Before the column's own keys scroll it: the take-over keeps the view
  // where the landing had carried it, and the key moves on from there.
  window.addEventListener('keydown', onKeyDown, true);
  landing = current;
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
 * Scrolls the document's column to the first element with the id, or to the
 * heading the shown document finds for it; false when there is none (yet:
 * the shown document scrolls to one that arrives later). A long document
 * keeps only the parts near the view on the page, so the part holding the
 * id is put back first, and the parts above it keep still until the scroll
 * has ended: a smooth scroll is aimed once, and a part laid out anew on its
 * way would move the heading from under it. Asked again for the same
 * element while landing on it, it does nothing: a second scroll from midway
 * would be aimed by a layout about to change.
 */
export function scrollToAnchor(asked: string, behavior: ScrollBehavior = 'auto'): boolean {
  const id = resolveAnchor(asked);
  const article = document.querySelector('article.markdown-body');
  if (id !== null && landing && landing.id === id && landing.article === article) return true;
  landing?.abandon();
  if (id === null) return false;
  const release = revealAnchor(id);
  const element = findAnchor(id);
  const container = element && findScrollContainer(element);
  if (!article || !element || !container) {
    release();
    return false;
  }
  const from = container.scrollTop;
  container.scrollTo({ top: offsetFor(element, container), behavior });
  if (behavior !== 'smooth') readingPlaceOf(element)?.keep(element);
  watchLanding(id, element, container, article, from, behavior, release);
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
