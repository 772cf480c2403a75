// Contents entries and heading links followed at any moment of a note's
// rendering: before the heading's part has arrived, while parts arrive, and
// after. The parts are the pipeline's own, handed to the view one at a time;
// the scroll is the page's own, into a column whose headings lie 1,000 px
// apart, so where the column is sent tells which heading it lands on.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import type { RenderHandlers } from '../markdown/renderClient';
import type { MarkupPart } from '../markdown/viewMarkup';

const rendering = vi.hoisted(() => ({ handlers: null as RenderHandlers | null }));
vi.mock('../markdown/renderClient', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../markdown/renderClient')>()),
  renderMarkdown: (_content: string, _callouts: unknown, handlers: RenderHandlers) => {
    rendering.handlers = handlers;
    return () => {
      rendering.handlers = null;
    };
  },
}));

const { renderDocument } = await import('../markdown/renderPipeline');
const { findHeadingLines } = await import('../markdown/extractHeadings');
const { scrollToAnchor } = await import('../markdown/scrollToAnchor');
const { slugify } = await import('../markdown/slugify');
const { MarkdownView } = await import('./MarkdownView');
const { TableOfContents } = await import('./TableOfContents');

const HEADING_SPACING = 1000;
/** The paragraph right under each heading of the notes, in the order the headings lie in the column. */
const MARKERS = ['TOP', 'UNDERLINED', 'ONE', 'TWO', 'FORMULA', 'PLAIN', 'KFOLD', 'CONV', 'SALT', 'FISH', 'SEE', 'KFOLD AGAIN'];

/** Stands in for the browser's observer, which reports no box near the view: only boxes asked for hold markup. */
class DistantIntersectionObserver {
  observe() {}
  disconnect() {}
}

async function partsOf(content: string): Promise<MarkupPart[]> {
  const parts: MarkupPart[] = [];
  await renderDocument({ content, callouts: [] }, (part) => parts.push(structuredClone(part)), async () => true);
  return parts;
}

const filler = (count: number, tag: string) =>
  Array.from(
    { length: count },
    (_, n) => `${tag} filler ${n}: ${'words enough to make the paragraphs of the note fill a few parts of the rendering. '.repeat(3)}`,
  ).join('\n\n');

interface Shown {
  column: HTMLElement;
  /** The marker paragraph under the heading the column was last sent to. */
  landedOn(): string | null;
  deliver(count: number): void;
}

/** Shows the note with its contents, and none of its parts yet. */
function show(content: string): Shown {
  const { container } = render(
    <>
      <div data-testid="column" style={{ overflowY: 'auto' }}>
        <MarkdownView content={content} documentId="note" />
      </div>
      <TableOfContents content={content} />
    </>,
  );
  const column = container.querySelector<HTMLElement>('[data-testid="column"]')!;
  const aims: number[] = [];
  column.scrollTo = ((options: ScrollToOptions) => aims.push(options.top ?? 0)) as typeof column.scrollTo;
  let delivered = 0;
  return {
    column,
    landedOn() {
      return aims.length === 0 ? null : (MARKERS[Math.round(aims[aims.length - 1] / HEADING_SPACING) - 1] ?? null);
    },
    deliver(count) {
      act(() => {
        for (; count > 0 && delivered < parts.length; count -= 1) rendering.handlers!.onPart(parts[delivered], delivered++);
        if (count > 0 && delivered === parts.length) rendering.handlers!.onDone();
      });
    },
  };
}

let parts: MarkupPart[] = [];

beforeEach(() => {
  vi.stubGlobal('IntersectionObserver', DistantIntersectionObserver);
  // Every heading sits 1,000 px below the one before it, where its marker says.
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const index = /^H[1-6]$/.test(this.tagName) ? MARKERS.indexOf(this.nextElementSibling?.textContent ?? '') : -1;
    return DOMRect.fromRect({ x: 0, y: index === -1 ? 0 : (index + 1) * HEADING_SPACING, width: 100, height: 20 });
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/**
 * Follows `go` after `moment` parts have arrived (one past the last part is
 * after the rendering has finished), then lets the rest arrive.
 */
function followAt(content: string, moment: number, go: (shown: Shown) => void): string | null {
  const shown = show(content);
  shown.deliver(moment);
  go(shown);
  shown.deliver(parts.length + 1);
  const landed = shown.landedOn();
  cleanup();
  return landed;
}

/** Clicks the contents entry at `index`. */
function clickEntry(index: number) {
  return () => document.querySelectorAll<HTMLAnchorElement>('nav[aria-label="文章目录"] a')[index].click();
}

describe('a contents entry clicked while the note renders', () => {
  // [note, the marker under each entry's own heading, in entry order]
  const NOTES: Array<[string, string, string[]]> = [
    [
      // The view numbers the underlined heading, the contents do not: the
      // last entry has the id of the heading before its own.
      'an underlined heading before two of the same text',
      `# T\n\nTOP\n\nA\n-\n\nUNDERLINED\n\n${filler(60, 'a')}\n\n## A\n\nONE\n\n${filler(60, 'b')}\n\n## A\n\nTWO\n\n${filler(30, 'c')}\n`,
      ['TOP', 'ONE', 'TWO'],
    ],
    [
      'a formula heading whose entry has the id of a later plain heading',
      `# T\n\nTOP\n\n${filler(60, 'a')}\n\n## $a$ b\n\nFORMULA\n\n${filler(60, 'b')}\n\n## a b\n\nPLAIN\n\n${filler(30, 'c')}\n`,
      ['TOP', 'FORMULA', 'PLAIN'],
    ],
    [
      'a formula heading whose entry has the id of a plain heading in the same part',
      `# T\n\nTOP\n\n${filler(60, 'a')}\n\n## $a$ b\n\nFORMULA\n\n${filler(3, 'b')}\n\n## a b\n\nPLAIN\n\n${filler(60, 'c')}\n`,
      ['TOP', 'FORMULA', 'PLAIN'],
    ],
  ];

  it.each(NOTES)('ends on the heading of its own line, clicked at any moment, in %s', async (_name, content, markers) => {
    parts = await partsOf(content);
    expect(parts.length).toBeGreaterThan(2);
    expect(findHeadingLines(content)).toHaveLength(markers.length);
    markers.forEach((marker, index) => {
      for (let moment = 0; moment <= parts.length + 1; moment += 1) {
        expect(followAt(content, moment, clickEntry(index)), `entry ${index}, after ${moment} parts`).toBe(marker);
      }
    });
  });

  it('goes nowhere until the heading of its line has arrived', async () => {
    const content = NOTES[0][1];
    parts = await partsOf(content);
    const holding = (marker: string) => parts.findIndex((part) => part.html.includes(`<p>${marker}</p>`));
    const shown = show(content);
    shown.deliver(1);
    clickEntry(2)();
    // The part with the other heading of the entry's id arrives, and those after it.
    shown.deliver(holding('TWO') - 1);
    expect(holding('ONE')).toBeLessThan(holding('TWO'));
    expect(shown.landedOn()).toBeNull();
    shown.deliver(1);
    expect(shown.landedOn()).toBe('TWO');
  });
});

describe('a heading link to a heading whose view id differs from its text', () => {
  const NOTE = [
    '# House prices',
    'TOP',
    filler(40, 'a'),
    '## $K$折交叉验证',
    'KFOLD',
    filler(40, 'b'),
    '## $1\\times 1$ 卷积层',
    'CONV',
    filler(40, 'c'),
    '## Salt &amp; $N$ pepper',
    'SALT',
    filler(40, 'd'),
    '## Fish &amp; chips',
    'FISH',
    filler(20, 'h'),
    '## See [[Note|the alias]]',
    'SEE',
    filler(20, 'i'),
    '## $a$ b',
    'FORMULA',
    filler(40, 'e'),
    '## a b',
    'PLAIN',
    filler(10, 'f'),
    '## $K$折交叉验证',
    'KFOLD AGAIN',
    filler(10, 'g'),
  ].join('\n\n');

  beforeAll(async () => {
    parts = await partsOf(NOTE);
  });

  it.each([
    // Written as the source reads, and as the heading shows.
    ['K折交叉验证', 'KFOLD'],
    ['$K$折交叉验证', 'KFOLD'],
    ['$1\\times 1$ 卷积层', 'CONV'],
    ['1×1 卷积层', 'CONV'],
    // A character reference, decoded in the link as in the heading, or kept as the contents keep it.
    ['Salt & $N$ pepper', 'SALT'],
    ['salt-amp-n-pepper', 'SALT'],
    // A character reference a link keeps as written, and a chip's source as the contents read it.
    ['Fish &amp; chips', 'FISH'],
    ['see-notethe-alias', 'SEE'],
    // Ids the view has keep their headings, even where a contents entry has the id too.
    ['a b', 'PLAIN'],
    ['$a$ b', 'PLAIN'],
    ['House prices', 'TOP'],
  ])('followed to %s reaches its heading at any moment of the rendering', async (heading, marker) => {
    expect(parts.length).toBeGreaterThan(4);
    for (let moment = 0; moment <= parts.length + 1; moment += 1) {
      expect(
        followAt(NOTE, moment, () => scrollToAnchor(slugify(heading), 'smooth')),
        `after ${moment} parts`,
      ).toBe(marker);
    }
  });

  it('reaches the heading found for it from a box that held no markup', async () => {
    const shown = show(NOTE);
    shown.deliver(parts.length + 1);
    expect(shown.column.textContent).not.toContain('CONV');
    scrollToAnchor(slugify('1×1 卷积层'));
    expect(shown.landedOn()).toBe('CONV');
    expect(shown.column.textContent).toContain('CONV');
  });
});
