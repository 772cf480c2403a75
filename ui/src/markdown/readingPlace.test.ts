import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ReadingPlace, keepingPlace } from './readingPlace';

const VIEW = 600;

let resized: () => void = () => {};

/** Stands in for the browser's observer: the test says when sizes changed. */
class FakeResizeObserver {
  constructor(callback: () => void) {
    resized = callback;
  }
  observe() {}
  disconnect() {}
}

/**
 * A column 600 px high holding an article of boxes, each a stack of blocks
 * of the given heights; jsdom lays nothing out, so every rectangle is worked
 * out from the heights and the column's offset, which stops at the note's end
 * as a browser's does.
 */
function arrange(boxes: number[][]) {
  document.body.innerHTML = '<aside role="tree"><button>row</button></aside><section><article class="markdown-body"></article></section>';
  const column = document.querySelector('section')!;
  const article = document.querySelector('article')!;
  const heights = new Map<Element, number>();
  const order: Element[] = [];
  for (const blocks of boxes) {
    const box = article.appendChild(document.createElement('div'));
    for (const height of blocks) {
      const block = box.appendChild(document.createElement('p'));
      heights.set(block, height);
      order.push(block);
    }
  }
  const total = () => order.reduce((sum, block) => sum + heights.get(block)!, 0);
  let offset = 0;
  Object.defineProperty(column, 'clientHeight', { get: () => VIEW });
  Object.defineProperty(column, 'scrollHeight', { get: () => Math.max(VIEW, total()) });
  Object.defineProperty(column, 'scrollTop', {
    get: () => offset,
    set: (value: number) => {
      offset = Math.min(Math.max(0, value), Math.max(0, total() - VIEW));
    },
  });
  column.getBoundingClientRect = () => DOMRect.fromRect({ y: 0, height: VIEW });
  const topOf = (block: Element) => {
    let top = 0;
    for (const each of order) {
      if (each === block) break;
      top += heights.get(each)!;
    }
    return top - offset;
  };
  for (const block of order) block.getBoundingClientRect = () => DOMRect.fromRect({ y: topOf(block), height: heights.get(block)! });
  for (const box of article.children) {
    box.getBoundingClientRect = () => {
      const blocks = [...box.children];
      const top = topOf(blocks[0]);
      return DOMRect.fromRect({ y: top, height: blocks.reduce((sum, block) => sum + heights.get(block)!, 0) });
    };
  }
  const place = new ReadingPlace(column, article);
  const block = (box: number, index: number) => article.children[box].children[index];
  /** Changes a block's height as a browser would lay it out: nothing else moves the column. */
  const setHeight = (box: number, index: number, height: number) => heights.set(block(box, index), height);
  /** The reader moves the column to `top`, as the wheel does: the scroll is reported. */
  const scrollByReader = (top: number) => {
    column.dispatchEvent(new Event('wheel'));
    column.scrollTop = top;
    column.dispatchEvent(new Event('scroll'));
  };
  const press = (key: string, target: EventTarget = document.body, init: KeyboardEventInit = {}) => {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { column, article, place, block, setHeight, scrollByReader, press, topOf };
}

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', FakeResizeObserver);
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('the reader’s place while the note changes height', () => {
  // Two boxes of ten 300 px blocks; the reader looks at box 1's block 2,
  // 100 px below the column's top.
  const twoBoxes = () => arrange([Array(10).fill(300), Array(10).fill(300)]);

  it.each([
    // [what changes, box, block, new height, the column's offset after]
    ['a diagram drawn in a box above the view', 0, 4, 2300, 3500 + 2000],
    ['a box above the view that turned out shorter', 0, 9, 100, 3500 - 200],
    ['a block above the view in the same box as the place', 1, 0, 50, 3500 - 250],
    ['a block below the place', 1, 5, 2000, 3500],
    ['the block at the place itself, which grows downwards', 1, 2, 900, 3500],
  ])('keeps the text in place when %s', (_what, box, index, height, expected) => {
    const { column, place, block, setHeight, scrollByReader } = twoBoxes();
    scrollByReader(3500);
    setHeight(box, index, height);
    place.restore();
    expect(column.scrollTop).toBe(expected);
    expect(block(1, 2).getBoundingClientRect().top).toBe(100);
  });

  it('keeps it for changes made through it before the scroll that led there was reported', () => {
    const { column, block, setHeight } = twoBoxes();
    column.scrollTop = 3500;
    keepingPlace(block(0, 0), () => setHeight(0, 3, 1300));
    expect(block(1, 2).getBoundingClientRect().top).toBe(100);
    expect(column.scrollTop).toBe(4500);
  });

  it('follows what the size observer reports, for changes nobody announced', () => {
    const { block, setHeight, scrollByReader } = twoBoxes();
    scrollByReader(3500);
    setHeight(0, 0, 1000);
    resized();
    expect(block(1, 2).getBoundingClientRect().top).toBe(100);
  });

  it('never pulls back a column scrolled away before the size observer reports', () => {
    const { column, place, block, setHeight } = twoBoxes();
    column.scrollTop = 3276;
    place.keep(block(1, 1));
    // A script (or the scroll bar) takes the column to the top; its scroll
    // event has not come yet when the observer reports a change.
    column.scrollTop = 0;
    setHeight(1, 5, 900);
    resized();
    expect(column.scrollTop).toBe(0);
    setHeight(0, 0, 600);
    resized();
    expect(column.scrollTop).toBe(0);
  });

  it('keeps a heading it was asked to keep until the column is scrolled, then what is at the top', () => {
    const { column, place, block, setHeight, scrollByReader } = twoBoxes();
    column.scrollTop = 3276;
    place.keep(block(1, 1));
    setHeight(0, 0, 5000);
    place.restore();
    expect(block(1, 1).getBoundingClientRect().top).toBe(24);
    // The reader turns the wheel: the heading goes up with the text, and
    // what is at the top from then on is the place.
    scrollByReader(column.scrollTop + 400);
    setHeight(0, 0, 300);
    place.restore();
    expect(block(1, 1).getBoundingClientRect().top).toBe(24 - 400);
  });

  it('takes the place anew when the element it kept is taken off the page', () => {
    const { column, place, block, setHeight, scrollByReader } = twoBoxes();
    scrollByReader(3500);
    const next = block(1, 3);
    block(1, 2).remove();
    setHeight(0, 0, 600);
    place.restore();
    const top = next.getBoundingClientRect().top;
    setHeight(0, 0, 900);
    place.restore();
    expect(next.getBoundingClientRect().top).toBe(top);
    expect(column.scrollTop).toBeGreaterThan(3500);
  });

  it('stops following after it is destroyed', () => {
    const { column, place, setHeight, scrollByReader } = twoBoxes();
    scrollByReader(3500);
    place.destroy();
    setHeight(0, 0, 1000);
    resized();
    expect(column.scrollTop).toBe(3500);
  });
});

describe('the column’s keys', () => {
  // One box of 100 blocks of 100 px: 10,000 px, of which 600 show.
  const longNote = () => arrange([Array(100).fill(100)]);

  it('scrolls the column through the whole note, from any element in it or from nothing focused', () => {
    const { column, article, press } = longNote();
    const steps: Array<[string, KeyboardEventInit, EventTarget, number]> = [
      ['PageDown', {}, document.body, 480],
      [' ', {}, article, 960],
      ['ArrowDown', {}, article.querySelector('p')!, 1000],
      [' ', { shiftKey: true }, document.body, 520],
      ['ArrowUp', {}, document.body, 480],
      ['PageUp', {}, document.body, 0],
      ['End', {}, document.body, 9400],
      ['Home', {}, document.body, 0],
    ];
    for (const [key, init, target, top] of steps) {
      expect(press(key, target, init)).toBe(true);
      expect(column.scrollTop, key).toBe(top);
    }
  });

  it('keeps the note’s last line at the bottom after End while the note lengthens, until the reader moves', () => {
    const { column, place, setHeight, scrollByReader, press } = longNote();
    press('End');
    setHeight(0, 99, 1100);
    place.restore();
    expect(column.scrollTop).toBe(10400);
    scrollByReader(9000);
    setHeight(0, 99, 2100);
    place.restore();
    expect(column.scrollTop).toBe(9000);
  });

  it.each([
    ['a row of the tree', () => document.querySelector('[role="tree"] button')!, 'ArrowDown'],
    ['a text field', () => document.body.appendChild(document.createElement('input')), 'PageDown'],
    ['a button in the note, pressed with Space', () => document.querySelector('article')!.appendChild(document.createElement('button')), ' '],
  ])('leaves the key to %s', (_what, target, key) => {
    const { column, press } = longNote();
    expect(press(key, target())).toBe(false);
    expect(column.scrollTop).toBe(0);
  });

  it('leaves keys with a modifier to the window', () => {
    const { column, press } = longNote();
    expect(press('End', document.body, { ctrlKey: true })).toBe(false);
    expect(press('ArrowDown', document.body, { shiftKey: true })).toBe(false);
    expect(column.scrollTop).toBe(0);
  });
});
