import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { findHeadingLines } from './extractHeadings';
import { renderDocument } from './renderPipeline';
import type { MarkupPart, RenderedHeading } from './viewMarkup';

vi.mock('./scrollToAnchor', () => ({ scrollToAnchor: vi.fn() }));
const { scrollToAnchor } = await import('./scrollToAnchor');
const { ShownHeadings, scrollToHeadingLine, showHeadings } = await import('./headingSources');

async function renderParts(content: string): Promise<MarkupPart[]> {
  const parts: MarkupPart[] = [];
  await renderDocument({ content, callouts: [] }, (part) => parts.push(part), async () => true);
  return parts;
}

const filler = (count: number, tag: string) =>
  Array.from({ length: count }, (_, n) => `Filler ${tag} ${n}: words enough to make the paragraph run over a line or so.`);

// Each heading line is followed by its own marker paragraph, so the rendered
// heading found for a line can be checked to be the one drawn from that line.
const HEADING_LINES = [
  '## Plain heading',
  '## $1\\times 1$ 卷积层',
  '## See [[Note|the alias]]',
  '## Salt &amp; pepper',
  '# Learn F#',
  '### `code` and [a link](x.md) and *stress*',
  '## Plain heading',
  '## $1\\times 1$ 卷积层',
];

function documentWith(lineEnd: string, opening: string): string {
  const blocks = [opening, ...filler(5, 'top')];
  // The first heading stays in the first segment, where a byte-order mark counts.
  HEADING_LINES.forEach((line, index) => blocks.push(...filler(index === 0 ? 3 : 40, String(index)), line, `marker-${index}`));
  // A line the table lists but the view reads as a paragraph: its blank after the hash is no space.
  blocks.push('#\u00a0Not spaced', 'after it');
  return blocks.join(`${lineEnd}${lineEnd}`).replace(/\n/g, lineEnd) + lineEnd;
}

describe('the source start of rendered headings', () => {
  it.each([
    ['line feeds', '\n', '# Top'],
    ['carriage return and line feed pairs', '\r\n', '# Top'],
    ['a byte-order mark before the first line', '\n', '\uFEFFOpening words'],
  ])('leads each listed line to the heading rendered from it, across segments, with %s', async (_name, lineEnd, opening) => {
    const content = documentWith(lineEnd, opening);
    const parts = await renderParts(content);
    expect(parts.length).toBeGreaterThan(2);
    const html = parts.map((part) => part.html).join('');
    const starts = new Map(parts.flatMap((part) => part.headings ?? []).map((heading) => [heading.start, heading.id]));
    const listed = findHeadingLines(content).filter((line) => !line.entry.text.startsWith('Top'));
    expect(listed).toHaveLength(HEADING_LINES.length + 1);

    const reached = listed.slice(0, HEADING_LINES.length).map((line, index) => {
      const id = starts.get(line.start);
      expect(id, HEADING_LINES[index]).toBeDefined();
      const heading = new RegExp(`<h(\\d) id="${id}">.*?</h\\1>\\s*<p>marker-${index}</p>`);
      expect(html, HEADING_LINES[index]).toMatch(heading);
      return id;
    });
    // The table's own ids where the rendered text is the source's; the view's elsewhere.
    expect(reached[0]).toBe(listed[0].entry.id);
    expect(reached[6]).toBe(listed[6].entry.id);
    expect(reached[1]).not.toBe(listed[1].entry.id);
    expect(reached[7]).toBe(`${reached[1]}-2`);
    expect(reached[3]).toBe('salt-pepper');
    expect(starts.has(listed[HEADING_LINES.length].start)).toBe(false);
    // The text as shown holds a formula once; only headings whose shown text differs carry it.
    const shown = new Map(parts.flatMap((part) => part.headings ?? []).map((heading) => [heading.start, heading.shown]));
    expect(listed.slice(0, HEADING_LINES.length).map((line) => shown.get(line.start))).toEqual([
      undefined,
      '11-卷积层',
      undefined,
      undefined,
      undefined,
      undefined,
      undefined,
      '11-卷积层',
    ]);
  }, 30000);

  it('leaves out headings with no source of their own, such as the footnotes label', async () => {
    const [part] = await renderParts('# A\n\nText[^1].\n\n[^1]: Note.');
    expect(part.ids).toContain('footnotes');
    expect(part.headings).toEqual([{ start: 0, id: 'a' }]);
  });
});

describe('scrollToHeadingLine', () => {
  const CONTENT = '## $x$ one\n\n## Plain';
  let shown: InstanceType<typeof ShownHeadings>;
  let stop: () => void;
  const part = (headings: RenderedHeading[]) => ({ ids: headings.map((heading) => heading.id), headings });

  beforeEach(() => {
    vi.mocked(scrollToAnchor).mockClear();
    shown = new ShownHeadings(CONTENT);
    stop = showHeadings(shown);
  });
  afterEach(() => stop());

  it('goes to the id of the heading rendered from the line', () => {
    shown.add(part([{ start: 0, id: 'xx-one' }]));
    scrollToHeadingLine(CONTENT, 0, 'x-one');
    expect(scrollToAnchor).toHaveBeenCalledWith('xx-one');
  });

  it.each([
    ['a line the finished view rendered no heading from', CONTENT, () => shown.finish()],
    ['a document other than the one shown', 'other text', () => shown.add(part([{ start: 0, id: 'xx-one' }]))],
    ['no document shown', CONTENT, () => stop()],
  ])('goes to the table’s own id for %s', (_name, content, arrange) => {
    arrange();
    scrollToHeadingLine(content, 12, 'plain');
    expect(vi.mocked(scrollToAnchor).mock.calls).toEqual([['plain']]);
  });

  it('waits for the rendered heading when its part arrives after the click, going nowhere meanwhile', () => {
    scrollToHeadingLine(CONTENT, 0, 'x-one');
    expect(scrollToAnchor).not.toHaveBeenCalled();
    shown.add(part([]));
    expect(scrollToAnchor).not.toHaveBeenCalled();
    shown.add(part([{ start: 0, id: 'xx-one' }]));
    expect(vi.mocked(scrollToAnchor).mock.calls).toEqual([['xx-one']]);
    // Only once.
    shown.add(part([{ start: 12, id: 'plain' }]));
    shown.finish();
    expect(scrollToAnchor).toHaveBeenCalledTimes(1);
  });

  it('goes to the table’s own id once a later heading shows the line renders none', () => {
    scrollToHeadingLine(CONTENT, 0, 'x-one');
    shown.add(part([{ start: 12, id: 'plain' }]));
    expect(vi.mocked(scrollToAnchor).mock.calls).toEqual([['x-one']]);
  });

  it.each([
    ['another scroll to an anchor is asked for', () => shown.resolve('plain'), []],
    ['the rendering starts over', () => shown.restart(), []],
    // Where it would have gone had it been clicked then.
    ['the rendering ends without it', () => shown.finish(), [['x-one']]],
  ])('stops waiting for a heading when %s', (_name, interrupt, calls) => {
    scrollToHeadingLine(CONTENT, 0, 'x-one');
    interrupt();
    shown.add(part([{ start: 0, id: 'xx-one' }]));
    expect(vi.mocked(scrollToAnchor).mock.calls).toEqual(calls);
  });
});
