// The rendered document as a column of boxes, one per part of about 100 KB
// of HTML. Only boxes within about one and a half viewports of the view hold
// their markup; the others keep their measured height (or an estimate, before
// they were ever shown) so the scroll bar and positions stay put. The page
// never lays out or keeps the elements of the whole document at once.
import type { Release } from '../markdown/documentAnchors';
import { keepingPlace, readingPlaceOf } from '../markdown/readingPlace';
import { findScrollContainer } from '../markdown/scrollToAnchor';
import type { MarkupPart } from '../markdown/viewMarkup';
import { diagramQueue } from './diagramQueue';

/** How far beyond the view, as a share of its height, boxes are kept filled. */
const FILL_MARGIN = '150% 0px';
/** Filling boxes stops for a frame once this much time went on it, so scrolling stays smooth. */
const FILL_BUDGET_MS = 40;
/** A reveal whose scroll never reports its end holds the boxes no longer than this. */
const HOLD_LIMIT_MS = 3000;
/** Height per character of HTML until a shown box gives a measured ratio. */
const DEFAULT_PIXELS_PER_CHARACTER = 0.15;

interface Box {
  element: HTMLDivElement;
  part: MarkupPart;
  filled: boolean;
  height: number | null;
}

export interface ChunkViewOptions {
  /** Called after a box got its markup: the place to mount components into its placeholders. */
  onFill(index: number, element: HTMLElement, part: MarkupPart): void;
}


export class ChunkView {
  private readonly boxes: Box[] = [];
  private readonly indexOf = new Map<Element, number>();
  private readonly observer: IntersectionObserver | null;
  private readonly root: HTMLElement | null;
  private measuredPixels = 0;
  private measuredCharacters = 0;
  /** Boxes that came near the view and wait for their markup, nearest first. */
  private readonly queued = new Set<number>();
  private frame = 0;
  /** The box a scroll to an anchor aims at, while that scroll is under way. */
  private landing: { index: number } | null = null;
  /** The frame's budget went on filling: what comes up before the next frame waits for it. */
  private spent = false;
  private holdTimer: ReturnType<typeof setTimeout> | undefined;
  /** The document was left: nothing fills a box any more, whatever still holds a release. */
  private destroyed = false;

  constructor(
    private readonly container: HTMLElement,
    private readonly options: ChunkViewOptions,
  ) {
    this.root = findScrollContainer(container);
    this.observer =
      typeof IntersectionObserver === 'function'
        ? new IntersectionObserver((entries) => this.onIntersection(entries), { root: this.root, rootMargin: FILL_MARGIN })
        : null;
  }

  append(part: MarkupPart) {
    const element = document.createElement('div');
    element.className = 'markdown-chunk';
    // The style sheet keeps margins inside the box, so its measured height is all it takes up.
    const box: Box = { element, part, filled: false, height: null };
    const index = this.boxes.push(box) - 1;
    this.indexOf.set(element, index);
    this.container.appendChild(element);
    readingPlaceOf(this.container)?.watch(element);
    // The first box fills at once: the top of the document paints without
    // waiting for the observer's first report.
    if (!this.observer || index === 0) this.fill(index);
    else element.style.height = `${this.estimate(part)}px`;
    this.observer?.observe(element);
  }

  /**
   * Fills the box holding the element with `id`, and holds it and the boxes
   * above it as they are until the returned function is called, when the
   * scroll to the element has ended.
   *
   * A scroll is aimed once: a box above the element that got its markup on
   * the way would move the element (its estimate is seldom its height), and
   * one above the view would also move the scroll position to keep the view
   * still, which cuts a smooth scroll short. So the boxes above the target,
   * and any the scroll passes, wait; the target box stays filled.
   */
  reveal(id: string): Release {
    if (this.destroyed) return () => {};
    const index = this.boxes.findIndex((box) => box.part.ids.includes(id));
    // A heading whose part has not arrived yet is waited for by the document's headings.
    if (index === -1) return () => {};
    this.fill(index);
    const landing = { index };
    this.landing = landing;
    const release = () => {
      if (this.landing !== landing) return;
      this.landing = null;
      clearTimeout(this.holdTimer);
      this.drain();
    };
    clearTimeout(this.holdTimer);
    this.holdTimer = setTimeout(release, HOLD_LIMIT_MS);
    return release;
  }

  destroy() {
    this.destroyed = true;
    this.landing = null;
    this.observer?.disconnect();
    cancelAnimationFrame(this.frame);
    clearTimeout(this.holdTimer);
  }

  private estimate(part: MarkupPart): number {
    const ratio = this.measuredCharacters > 0 ? this.measuredPixels / this.measuredCharacters : DEFAULT_PIXELS_PER_CHARACTER;
    return Math.max(1, Math.round(part.html.length * ratio));
  }

  private onIntersection(entries: IntersectionObserverEntry[]) {
    for (const entry of entries) {
      const index = this.indexOf.get(entry.target);
      if (index === undefined) continue;
      if (entry.isIntersecting) {
        this.queued.add(index);
      } else {
        this.queued.delete(index);
        // The observer's own measure: reading the box again would lay the
        // whole document out anew after every box emptied before it. The
        // box a scroll is landing on keeps its markup (the observer's first
        // report on a new box may still call it far away).
        if (index !== this.landing?.index) this.empty(index, entry.boundingClientRect.height);
      }
    }
    this.drain();
  }

  /**
   * Fills queued boxes, those nearest the view first, until the frame's
   * budget is spent; the rest follow in the next frames.
   */
  private drain() {
    // The observer reports in the same frame as the frame callback that
    // filled a box: one heavy box each would stall the frame twice as long.
    if (this.spent || this.destroyed) return;
    cancelAnimationFrame(this.frame);
    const started = performance.now();
    const view = this.root ? this.root.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    // Boxes on screen first (distance 0), then the nearest above or below.
    const distance = (index: number) => {
      const box = this.boxes[index].element.getBoundingClientRect();
      return Math.max(0, box.top - view.bottom, view.top - box.bottom);
    };
    const order = [...this.queued].filter((index) => !this.held(index, view.top)).sort((a, b) => distance(a) - distance(b));
    for (const index of order) {
      if (performance.now() - started > FILL_BUDGET_MS) break;
      this.queued.delete(index);
      this.fill(index);
    }
    this.spent = performance.now() - started > FILL_BUDGET_MS;
    // Held boxes are filled when the hold ends.
    if (this.spent || order.some((index) => this.queued.has(index))) {
      this.frame = requestAnimationFrame(() => {
        this.spent = false;
        this.drain();
      });
    }
  }

  /** Whether a scroll to an anchor under way keeps the box as it is: above its target, or above the view. */
  private held(index: number, viewTop: number): boolean {
    if (this.landing === null) return false;
    return index < this.landing.index || this.boxes[index].element.getBoundingClientRect().bottom <= viewTop;
  }

  private fill(index: number) {
    const box = this.boxes[index];
    this.queued.delete(index);
    if (box.filled) return;
    // A box above the view that grows or shrinks would move what is being
    // read; the reader's place is kept across the change.
    keepingPlace(this.container, () => {
      box.element.innerHTML = box.part.html;
      box.element.style.height = '';
      box.filled = true;
      this.options.onFill(index, box.element, box.part);
    });
    // Diagrams of a box that gave up its markup before they were drawn wait
    // off the page; back on it, they take their turn.
    if (box.part.diagrams.length > 0) diagramQueue.wake();
    const height = box.element.getBoundingClientRect().height;
    if (box.height === null) {
      this.measuredPixels += height;
      this.measuredCharacters += box.part.html.length;
    }
    box.height = height;
  }

  private empty(index: number, height: number) {
    const box = this.boxes[index];
    if (!box.filled) return;
    box.height = height;
    box.element.style.height = `${height}px`;
    box.element.textContent = '';
    box.filled = false;
  }
}
