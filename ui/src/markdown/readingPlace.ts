// The reader's place in the shown note. Many things change height above
// what the reader looks at: a part of a long note gets its markup or gives
// it up, a diagram or a formula is drawn, an image fails. Each used to move
// the column on its own, and none knew of the others. One owner per column
// keeps the element at the top of the view where it is on the screen while
// anything changes, until the column is scrolled: by the wheel, a touch, the
// scroll bar, a key, a link followed.

/** How many levels deep a block taller than the view is looked into for a finer place. */
const MAX_DEPTH = 8;
/** Keys whose scrolling the column does itself. */
const KEY_STEPS = new Set(['ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End', ' ']);
/** The share of the view one page step scrolls, as the engine's own keys do. */
const PAGE_SHARE = 0.8;
/** One arrow key's step, as the engine's own. */
const LINE_STEP = 40;

type Place =
  /** An element kept `offset` px below the column's top. */
  | { kind: 'element'; element: Element; offset: number }
  /** The end of the note, after End: the note's last line stays at the bottom while it lengthens. */
  | { kind: 'end' };

const places = new WeakMap<Element, ReadingPlace>();

/** The owner of the place of the note that holds `node`, if it is shown in a column. */
export function readingPlaceOf(node: Node): ReadingPlace | null {
  const article = (node instanceof Element ? node : node.parentElement)?.closest('article.markdown-body');
  return article ? (places.get(article) ?? null) : null;
}

/**
 * Runs `change`, which may move what lies above the reader's place, and
 * keeps the place. Outside a shown note it just runs it.
 */
export function keepingPlace(node: Node, change: () => void) {
  const place = readingPlaceOf(node);
  if (place) place.preserve(change);
  else change();
}

/** Whether a key pressed on `target` is the target's own rather than the column's. */
function ownKey(target: EventTarget | null, key: string): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"], [role="tree"], [role="listbox"], [role="menu"]')) return true;
  // Space presses a button or a link's own action.
  return key === ' ' && target.closest('button, summary, [role="button"], a[href]') !== null;
}

/** The first of `elements` (in layout order) whose bottom lies below `line`, by halves. */
function firstReaching(elements: HTMLCollection, line: number): Element | null {
  let low = 0;
  let high = elements.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (elements[middle].getBoundingClientRect().bottom <= line) low = middle + 1;
    else high = middle;
  }
  return low < elements.length ? elements[low] : null;
}

export class ReadingPlace {
  private place: Place | null = null;
  /** The column's scroll offset the place was recorded or put back at. */
  private expected: number;
  private readonly resizes: ResizeObserver | null;
  private readonly controller = new AbortController();

  constructor(
    private readonly column: HTMLElement,
    private readonly article: HTMLElement,
  ) {
    this.expected = column.scrollTop;
    places.set(article, this);
    column.addEventListener('scroll', () => this.onScroll(), { signal: this.controller.signal, passive: true });
    window.addEventListener('keydown', (event) => this.onKeyDown(event), { signal: this.controller.signal });
    // What nobody reports (an image loaded or failed, a font arrived) still
    // changes the size of a box or of the note.
    this.resizes = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.follow()) : null;
    this.resizes?.observe(article);
  }

  /** Follows the size of one part of the note. */
  watch(element: Element) {
    this.resizes?.observe(element);
  }

  /** Keeps `element` where it is now in the view until the column is scrolled. */
  keep(element: Element) {
    this.place = { kind: 'element', element, offset: this.offsetOf(element) };
    this.expected = this.column.scrollTop;
  }

  /**
   * Runs a change that may move what lies above the place, then puts the
   * place back. The place is taken before the change, from the layout the
   * reader saw: a scroll that has not been reported yet counts.
   */
  preserve(change: () => void) {
    if (this.place === null) this.record();
    else this.onScroll();
    change();
    this.restore();
  }

  /** Scrolls the column to `top`, and takes the place from there. */
  scrollTo(top: number) {
    this.column.scrollTop = top;
    this.record();
  }

  destroy() {
    this.controller.abort();
    this.resizes?.disconnect();
    if (places.get(this.article) === this) places.delete(this.article);
    this.place = null;
  }

  /**
   * After a change nobody announced: a scroll not reported yet wins over the
   * change, which cannot be told apart from it any more; a column scrolled
   * away must never be pulled back to where it was.
   */
  private follow() {
    if (Math.abs(this.column.scrollTop - this.expected) >= 1) this.record();
    else this.restore();
  }

  /** Puts the place back where it was in the view, as far as the note's length allows. */
  restore() {
    const place = this.place;
    if (place === null) return this.record();
    if (place.kind === 'end') {
      this.column.scrollTop = this.column.scrollHeight;
    } else if (!place.element.isConnected) {
      // The element gave up its place on the page: the place is what is at the top now.
      return this.record();
    } else {
      const drift = this.offsetOf(place.element) - place.offset;
      if (Math.abs(drift) >= 1) this.column.scrollTop += drift;
    }
    this.expected = this.column.scrollTop;
  }

  /**
   * A scroll this owner did not make moves the place to what is at the top
   * now. Whatever made it (the reader, a landing, the engine bringing the
   * focus into view), undoing it would take the column from under them.
   */
  private onScroll() {
    if (Math.abs(this.column.scrollTop - this.expected) < 1) return;
    this.record();
  }

  private onKeyDown(event: KeyboardEvent) {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    if (!this.column.isConnected || !KEY_STEPS.has(event.key)) return;
    if (event.shiftKey && event.key !== ' ') return;
    const target = event.target;
    const onColumn = target instanceof Node && this.column.contains(target);
    const onNothing = target === document.body || target === document.documentElement || target === document;
    if ((!onColumn && !onNothing) || ownKey(target, event.key)) return;
    // The engine scrolls from the element last clicked, and a long note's
    // parts give their elements up as the view leaves them: its own keys
    // would stop where the clicked paragraph was taken away.
    event.preventDefault();
    this.scrollByKey(event.key, event.shiftKey);
  }

  private scrollByKey(key: string, shift: boolean) {
    if (key === 'End') {
      this.place = { kind: 'end' };
      this.restore();
      return;
    }
    const page = Math.max(1, Math.round(this.column.clientHeight * PAGE_SHARE));
    const top = this.column.scrollTop;
    const steps: Record<string, number> = {
      ArrowUp: top - LINE_STEP,
      ArrowDown: top + LINE_STEP,
      PageUp: top - page,
      PageDown: top + page,
      ' ': shift ? top - page : top + page,
      Home: 0,
    };
    this.scrollTo(steps[key]);
  }

  /** Takes the place from what is at the top of the view now. */
  private record() {
    const element = this.elementAtTop();
    this.place = element ? { kind: 'element', element, offset: this.offsetOf(element) } : null;
    this.expected = this.column.scrollTop;
  }

  /** How far below the column's top the element's top edge is. */
  private offsetOf(element: Element): number {
    return element.getBoundingClientRect().top - this.column.getBoundingClientRect().top;
  }

  /**
   * The element the reader looks at: the first block of the note that
   * reaches below the column's top, looked into while it is taller than the
   * view, so that a change inside a long list or quote above the view still
   * keeps the place.
   */
  private elementAtTop(): Element | null {
    const line = this.column.getBoundingClientRect().top;
    const tall = this.column.clientHeight;
    let element = firstReaching(this.article.children, line);
    for (let depth = 0; element && depth < MAX_DEPTH; depth += 1) {
      if (element.children.length === 0 || element.getBoundingClientRect().height <= tall) break;
      const inner = firstReaching(element.children, line);
      if (!inner) break;
      element = inner;
    }
    return element;
  }
}
