import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ReadingPlace } from '../markdown/readingPlace';
import type { MarkupPart } from '../markdown/viewMarkup';
import { ChunkView } from './chunkView';

type Report = (changes: Array<[Element, boolean]>) => void;

let report: Report = () => {};

/** Stands in for the browser's observer: the test says which boxes came near the view or left it. */
class FakeIntersectionObserver {
  constructor(callback: (entries: IntersectionObserverEntry[]) => void) {
    report = (changes) =>
      callback(
        changes.map(
          ([target, isIntersecting]) =>
            ({ target, isIntersecting, boundingClientRect: target.getBoundingClientRect() }) as IntersectionObserverEntry,
        ),
      );
  }
  observe() {}
  disconnect() {}
}

function part(n: number, ids: string[] = []): MarkupPart {
  return { html: `<p>box ${n}</p>${ids.map((id) => `<h2 id="${id}">${id}</h2>`).join('')}`, ids, chips: [], diagrams: [] };
}

function place(element: Element, top: number, height = 200) {
  element.getBoundingClientRect = () => DOMRect.fromRect({ y: top, height });
}

/** A column 600 px high at the window's top, holding six boxes; box 2 holds the heading. */
function arrange(onFill: (index: number, element: HTMLElement) => void = () => {}) {
  document.body.innerHTML = '<section style="overflow-y: auto"><article></article></section>';
  place(document.querySelector('section')!, 0, 600);
  const article = document.querySelector('article')!;
  const view = new ChunkView(article, { onFill });
  for (let n = 0; n < 6; n += 1) view.append(part(n, n === 2 ? ['deep'] : []));
  const boxes = [...article.children];
  const filled = () => boxes.map((box) => box.childElementCount > 0);
  return { view, boxes, filled };
}

beforeEach(() => {
  vi.stubGlobal('IntersectionObserver', FakeIntersectionObserver);
});
afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

describe('ChunkView while a scroll to a heading is under way', () => {
  // Box 2 holds the heading. On the way down, box 1 (above the heading)
  // passes through the view; on the way up, box 3 lies between the heading
  // and the view, box 4 is in it and box 5 below.
  it.each([
    ['down', [-700, 100, 700, 1000, 1300, 1600], [1, 3], [true, false, true, true, false, false]],
    ['up', [-1400, -1000, -700, -400, 100, 700], [1, 3, 4, 5], [true, false, true, false, true, true]],
  ])(
    'on the way %s, keeps the boxes above the heading and above the view as they are until the scroll has ended',
    (_way, tops, near, during) => {
      const { view, boxes, filled } = arrange();
      const release = view.reveal('deep');
      expect(filled()).toEqual([true, false, true, false, false, false]);
      tops.forEach((top, index) => place(boxes[index], top, 300));
      // The heading's box is still far from the view as the scroll starts.
      report([...near.map((index): [Element, boolean] => [boxes[index], true]), [boxes[2], false]]);
      expect(filled()).toEqual(during);
      release();
      expect(filled()).toEqual(during.map((was, index) => was || near.includes(index)));
      view.destroy();
    },
  );

  it('ends the hold of a reveal that another reveal replaced only with the later one', () => {
    const { view, boxes, filled } = arrange();
    const first = view.reveal('deep');
    const second = view.reveal('deep');
    place(boxes[1], -500, 300);
    report([[boxes[1], true]]);
    first();
    expect(filled()[1]).toBe(false);
    second();
    expect(filled()[1]).toBe(true);
    view.destroy();
  });

  it('empties the heading box once it is far from the view after the scroll', () => {
    const { view, boxes, filled } = arrange();
    view.reveal('deep')();
    report([[boxes[2], false]]);
    expect(filled()[2]).toBe(false);
    view.destroy();
  });
});

describe('ChunkView once its document is left', () => {
  it('fills nothing when a scroll that held its boxes lets go afterwards', () => {
    const filledBoxes: number[] = [];
    const { view, boxes, filled } = arrange((index) => filledBoxes.push(index));
    const release = view.reveal('deep');
    place(boxes[1], -500, 300);
    report([[boxes[1], true]]);
    const before = filled();
    const fills = filledBoxes.length;
    view.destroy();
    release();
    expect(filled()).toEqual(before);
    expect(filledBoxes).toHaveLength(fills);
  });
});

describe('ChunkView filling a box above the view', () => {
  // Box 1, 1,000 px high by its estimate, lies above the view and turns out
  // 800 px high; box 2, which the reader looks at, starts 500 px above the view's top.
  it.each([
    ['mid-document, where nothing else moves the column', 5000],
    // The browser has already pulled the position back as the document got shorter.
    ['at the end of the document', 4800],
  ])('keeps the reader on the same line, shifting the column once by what the box shrank, %s', (_where, pulledBackTo) => {
    let boxOneHeight = 1000;
    const { view, boxes } = arrange((index) => {
      if (index !== 1) return;
      boxOneHeight = 800;
      document.querySelector('section')!.scrollTop = pulledBackTo;
    });
    const column = document.querySelector('section')!;
    const article = document.querySelector('article')!;
    article.className = 'markdown-body';
    column.scrollTop = 5000;
    const atContent = (element: Element, top: () => number, height: () => number) => {
      element.getBoundingClientRect = () => DOMRect.fromRect({ y: top() - column.scrollTop, height: height() });
    };
    const tops = () => [0, 3500, 3500 + boxOneHeight, 5500 + boxOneHeight, 7500 + boxOneHeight, 9500 + boxOneHeight, 11500 + boxOneHeight];
    boxes.forEach((box, index) => atContent(box, () => tops()[index], () => tops()[index + 1] - tops()[index]));
    const readingPlace = new ReadingPlace(column, article);
    report([[boxes[1], true]]);
    expect(boxes[1].childElementCount).toBeGreaterThan(0);
    expect(column.scrollTop).toBe(4800);
    expect(boxes[2].getBoundingClientRect().top).toBe(-500);
    readingPlace.destroy();
    view.destroy();
  });
});
