import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { setAnchorRevealer } from './documentAnchors';
import { findScrollContainer, fragmentId, scrollElementToTop, scrollToAnchor } from './scrollToAnchor';

function place(element: Element, top: number) {
  element.getBoundingClientRect = () => ({ top, bottom: top + 20, left: 0, right: 100, width: 100, height: 20, x: 0, y: top, toJSON: () => ({}) });
}

/**
 * The shell's shape: a clipped root (scrollable by script), a column that
 * scrolls, and the article inside it; the mount element shares an id with a heading.
 */
function buildShell() {
  document.body.innerHTML = `
    <div id="root" style="overflow-y: hidden">
      <section data-testid="column" style="overflow-y: auto">
        <article class="markdown-body">
          <h2 id="intro">Intro</h2>
          <p id="note">text</p>
          <h2 id="root" style="scroll-margin-top: 24px">Root</h2>
        </article>
      </section>
    </div>`;
  const column = document.querySelector<HTMLElement>('[data-testid="column"]')!;
  column.scrollTop = 100;
  place(column, 48);
  place(document.querySelector('article h2:last-child')!, 648);
  return column;
}

const scrollTo = vi.fn();

beforeEach(() => {
  scrollTo.mockReset();
  Element.prototype.scrollTo = scrollTo;
  Element.prototype.scrollIntoView = vi.fn();
});
afterEach(() => {
  document.body.innerHTML = '';
});

describe('scrollToAnchor', () => {
  it('scrolls only the column that holds the article, leaving the heading its scroll margin', () => {
    const column = buildShell();
    expect(scrollToAnchor('root', 'smooth')).toBe(true);
    expect(scrollTo.mock.contexts).toEqual([column]);
    // 100 already scrolled + (648 − 48) to the heading − the 24 px margin.
    expect(scrollTo).toHaveBeenCalledWith({ top: 676, behavior: 'smooth' });
    expect(Element.prototype.scrollIntoView).not.toHaveBeenCalled();
  });

  it('stops the heading below what the column keeps on top of its content', () => {
    const column = buildShell();
    // A message line stuck to the column's top, 33 px high.
    column.style.scrollPaddingTop = '33px';
    expect(scrollToAnchor('root')).toBe(true);
    expect(scrollTo).toHaveBeenCalledWith({ top: 676 - 33, behavior: 'auto' });
  });

  it.each([
    ['an id found only outside the article', 'nowhere'],
    ['an id that is not in the document at all', 'missing'],
  ])('does nothing for %s', (_name, id) => {
    buildShell();
    document.body.insertAdjacentHTML('beforeend', '<h2 id="nowhere">Outside</h2>');
    expect(scrollToAnchor(id)).toBe(false);
    expect(scrollTo).not.toHaveBeenCalled();
  });

  it('does nothing without a rendered document', () => {
    expect(scrollToAnchor('root')).toBe(false);
    expect(scrollTo).not.toHaveBeenCalled();
  });

  it('finds the nearest scrolling ancestor, skipping clipped ones', () => {
    const column = buildShell();
    expect(findScrollContainer(document.getElementById('note')!)).toBe(column);
    expect(findScrollContainer(document.body)).toBeNull();
    const loose = document.createElement('p');
    document.body.append(loose);
    expect(scrollElementToTop(loose)).toBe(false);
  });
});

describe('scrollToAnchor while the layout above the heading changes', () => {
  // The column can scroll 5,000 px; the heading is found 600 px below its top.
  function arrange() {
    vi.useFakeTimers();
    const column = buildShell();
    Object.defineProperty(column, 'scrollHeight', { configurable: true, value: 5600 });
    Object.defineProperty(column, 'clientHeight', { configurable: true, value: 600 });
    const heading = document.querySelector('article h2:last-child')!;
    const release = vi.fn();
    const stopRevealing = setAnchorRevealer(() => release);
    /** The smooth scroll reaching `top`, with the heading `drift` px from where it was aimed at. */
    const arrive = (top: number, drift = 0) => {
      column.scrollTop = top;
      place(heading, 648 - (top - 100) + drift);
    };
    return { column, release, arrive, stopRevealing };
  }
  afterEach(() => {
    vi.useRealTimers();
  });

  it('holds the document still until the scroll has ended, then lets it go', () => {
    const { release, arrive, stopRevealing } = arrange();
    expect(scrollToAnchor('root', 'smooth')).toBe(true);
    expect(scrollTo).toHaveBeenCalledWith({ top: 676, behavior: 'smooth' });
    vi.advanceTimersToNextFrame();
    arrive(400);
    vi.advanceTimersToNextFrame();
    arrive(676);
    // The frame it arrives in, and two of the three still ones after.
    for (let frame = 0; frame < 3; frame += 1) vi.advanceTimersToNextFrame();
    expect(release).not.toHaveBeenCalled();
    vi.advanceTimersToNextFrame();
    expect(release).toHaveBeenCalledTimes(1);
    // Landed where aimed: nothing more to do.
    expect(scrollTo).toHaveBeenCalledTimes(1);
    stopRevealing();
  });

  it.each([
    ['shrank', -300, 376],
    ['grew', 120, 796],
  ])('lands on the heading when the content above it %s on the way', (_name, drift, top) => {
    const { release, arrive, stopRevealing } = arrange();
    scrollToAnchor('root', 'smooth');
    arrive(676, drift);
    for (let frame = 0; frame < 5; frame += 1) vi.advanceTimersToNextFrame();
    expect(scrollTo).toHaveBeenLastCalledWith({ top, behavior: 'auto' });
    expect(release).toHaveBeenCalledTimes(1);
    stopRevealing();
  });

  it('lets the reader take the column over at once, keeping what they scrolled to', () => {
    const { column, release, arrive, stopRevealing } = arrange();
    scrollToAnchor('root', 'smooth');
    arrive(300);
    column.dispatchEvent(new WheelEvent('wheel'));
    expect(release).toHaveBeenCalledTimes(1);
    // Stopped where it is: the smooth scroll must not carry the view on
    // once the boxes it passed are laid out anew.
    expect(scrollTo).toHaveBeenCalledTimes(2);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 300, behavior: 'auto' });
    for (let frame = 0; frame < 30; frame += 1) vi.advanceTimersToNextFrame();
    expect(release).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenCalledTimes(2);
    stopRevealing();
  });

  it('brings a view the smooth scroll carried past the heading back to it as the reader takes over', () => {
    const { column, release, arrive, stopRevealing } = arrange();
    scrollToAnchor('root', 'smooth');
    // Aimed at 676, the heading now 300 px higher in the content, and the view already at 600.
    arrive(600, -300);
    column.dispatchEvent(new WheelEvent('wheel'));
    expect(release).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenLastCalledWith({ top: 376, behavior: 'auto' });
    stopRevealing();
  });

  it.each([
    ['a click on the text leaves it going on', (column: HTMLElement) => column.querySelector('p')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })), false],
    ['a key that scrolls nothing leaves it going on', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'c' })), false],
    ['a press on the column itself, where its scroll bar is, ends it', (column: HTMLElement) => column.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })), true],
    ['PageUp ends it', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'PageUp' })), true],
    ['a wheel turn ends it', (column: HTMLElement) => column.dispatchEvent(new WheelEvent('wheel')), true],
  ])('during a landing, %s', (_name, act, ends) => {
    const { column, release, arrive, stopRevealing } = arrange();
    scrollToAnchor('root', 'smooth');
    arrive(300);
    act(column);
    expect(release).toHaveBeenCalledTimes(ends ? 1 : 0);
    // A landing still under way lands on the heading when its scroll has ended.
    arrive(676, -100);
    for (let frame = 0; frame < 5; frame += 1) vi.advanceTimersToNextFrame();
    expect(scrollTo.mock.calls.some(([options]) => options.top === 576)).toBe(!ends);
    stopRevealing();
  });

  it('changes nothing when asked again for the same heading while landing on it', () => {
    const { release, arrive, stopRevealing } = arrange();
    expect(scrollToAnchor('root', 'smooth')).toBe(true);
    arrive(400);
    expect(scrollToAnchor('root', 'smooth')).toBe(true);
    expect(scrollTo).toHaveBeenCalledTimes(1);
    expect(release).not.toHaveBeenCalled();
    arrive(676);
    for (let frame = 0; frame < 5; frame += 1) vi.advanceTimersToNextFrame();
    expect(release).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenCalledTimes(1);
    stopRevealing();
  });

  it('puts the heading back and lands on it when its box gives up its markup as the landing settles', () => {
    const { column, stopRevealing: stopFirst } = arrange();
    stopFirst();
    const article = document.querySelector('article')!;
    article.setAttribute('aria-busy', 'true');
    const heading = article.querySelector('h2:last-child')!;
    // Laid out anew on its way back, 50 px lower than it was.
    const reveal = vi.fn(() => {
      if (!heading.isConnected) {
        article.append(heading);
        place(heading, 648 - (column.scrollTop - 100) + 50);
      }
      return () => {};
    });
    const stopRevealing = setAnchorRevealer(reveal);
    scrollTo.mockImplementation((options: ScrollToOptions) => {
      place(heading, heading.getBoundingClientRect().top - (options.top! - column.scrollTop));
      column.scrollTop = options.top!;
    });
    scrollToAnchor('root');
    vi.advanceTimersToNextFrame();
    heading.remove();
    vi.advanceTimersToNextFrame();
    expect(reveal).toHaveBeenCalledTimes(2);
    expect(column.scrollTop).toBe(726);
    stopRevealing();
  });

  it('aims again while the note still arrives, until it has all arrived', () => {
    const { column, release, stopRevealing } = arrange();
    const article = document.querySelector('article')!;
    const heading = article.querySelector('h2:last-child')!;
    article.setAttribute('aria-busy', 'true');
    // The heading's part is the last one so far: the column ends 200 px short of it.
    const end = (height: number) => Object.defineProperty(column, 'scrollHeight', { configurable: true, value: height });
    end(1076);
    // Scrolls at once, as far as the column goes.
    scrollTo.mockImplementation((options: ScrollToOptions) => {
      const clamped = Math.min(options.top!, column.scrollHeight - column.clientHeight);
      place(heading, 648 - (clamped - 100));
      column.scrollTop = clamped;
    });
    scrollToAnchor('root');
    expect(column.scrollTop).toBe(476);
    vi.advanceTimersToNextFrame();
    expect(release).toHaveBeenCalledTimes(1);
    // Later parts lengthen the document, a frame at a time.
    for (const height of [1200, 3000, 9000]) {
      end(height);
      vi.advanceTimersToNextFrame();
    }
    expect(column.scrollTop).toBe(676);
    article.setAttribute('aria-busy', 'false');
    for (let frame = 0; frame < 5; frame += 1) vi.advanceTimersToNextFrame();
    // Landed and let go: what moves the heading now is the reader's affair.
    place(heading, 300);
    vi.advanceTimersToNextFrame();
    expect(column.scrollTop).toBe(676);
    stopRevealing();
  });

  it('gives up a landing for the next one without moving the view for it', () => {
    const { release, arrive, stopRevealing } = arrange();
    scrollToAnchor('root', 'smooth');
    arrive(300, -300);
    scrollToAnchor('intro', 'smooth');
    expect(release).toHaveBeenCalledTimes(1);
    expect(scrollTo).toHaveBeenCalledTimes(2);
    stopRevealing();
  });

  it('lets go of the document when the id is not there', () => {
    const { release, stopRevealing } = arrange();
    expect(scrollToAnchor('missing', 'smooth')).toBe(false);
    expect(release).toHaveBeenCalledTimes(1);
    stopRevealing();
  });
});

describe('fragmentId', () => {
  it.each([
    ['#intro', 'intro'],
    ['#%E6%A0%87%E9%A2%98', '标题'],
    ['#%ZZ', '%ZZ'],
    ['#', ''],
    ['intro', null],
    ['other.md#intro', null],
  ])('reads %s as %s', (href, id) => {
    expect(fragmentId(href)).toBe(id);
  });
});
