import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { MarkupPart } from '../markdown/viewMarkup';
import { ChunkView } from './chunkView';

// The engine's side, driven by hand: the observer reports when told, frame
// callbacks run when a frame is, and the clock moves only as boxes are filled.
let report: (indexes: number[]) => void;
let frames: Array<() => void> = [];
let now = 0;

class FakeObserver {
  private readonly elements: Element[] = [];
  constructor(callback: (entries: IntersectionObserverEntry[]) => void) {
    report = (indexes) =>
      callback(indexes.map((index) => ({ target: this.elements[index], isIntersecting: true }) as unknown as IntersectionObserverEntry));
  }
  observe(element: Element) {
    this.elements.push(element);
  }
  disconnect() {}
}

function runFrame() {
  const callbacks = frames;
  frames = [];
  callbacks.forEach((callback) => callback());
}

function part(text: string): MarkupPart {
  return { html: `<p>${text}</p>`, ids: [], chips: [], diagrams: [] };
}

/** A view of four parts whose boxes each take `fillMs` to fill; returns the boxes filled, in order. */
function makeView(fillMs: number) {
  const filled: number[] = [];
  const view = new ChunkView(document.createElement('article'), {
    onFill(index) {
      filled.push(index);
      now += fillMs;
    },
  });
  ['top', 'one', 'two', 'three'].forEach((text) => view.append(part(text)));
  return { view, filled };
}

describe('ChunkView filling boxes near the view', () => {
  beforeEach(() => {
    frames = [];
    now = 0;
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    vi.stubGlobal('requestAnimationFrame', (callback: () => void) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    vi.spyOn(performance, 'now').mockImplementation(() => now);
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it('fills one heavy box a frame, however often the observer reports within it', () => {
    const { view, filled } = makeView(300);
    expect(filled).toEqual([0]);
    report([1, 2]);
    expect(filled).toEqual([0, 1]);
    // The observer's next report comes in the same frame as that fill.
    report([3]);
    expect(filled).toEqual([0, 1]);
    runFrame();
    expect(filled).toEqual([0, 1, 2]);
    report([3]);
    expect(filled).toEqual([0, 1, 2]);
    runFrame();
    expect(filled).toEqual([0, 1, 2, 3]);
    view.destroy();
  });

  it('fills light boxes as they come', () => {
    const { view, filled } = makeView(1);
    report([1, 2]);
    report([3]);
    expect(filled).toEqual([0, 1, 2, 3]);
    view.destroy();
  });
});
