// The table of contents lists heading lines of the source, with ids slugged
// from the source text; the view gives each heading an id slugged from the
// text it renders. The two differ where the rendering changes the text (a
// formula, a chip's label, a character reference), and an entry's id then
// names no heading, or another heading. So the shown document registers
// where each of its rendered headings begins in the source, and an entry
// goes to the heading rendered from its own line. The ids themselves stay as
// the view gives them: links into the note rely on them.
//
// A link into the note names a heading as its writer reads it. An id the
// view does not have is looked for as a contents entry's id, then as the
// slug of a heading's text as shown, a formula once.
//
// While the note renders, a scroll whose heading has not arrived waits here
// for its part, rather than going to whatever already has the id: parts
// arrive in order, so that would be another heading.
import { headingLinesOf } from './extractHeadings';
import { scrollToAnchor } from './scrollToAnchor';
import type { MarkupPart } from './viewMarkup';

/** What a scroll asked for before its heading arrived waits for. */
type Waiting =
  /** An entry: the heading of the line beginning at `start`; `id` is the table's own. */
  | { kind: 'line'; start: number; id: string }
  /** A link: the element with `id`, or failing that a heading found for it; `at` is where it went meanwhile. */
  | { kind: 'link'; id: string; at: string | null };

/** The rendered headings of the shown document, by where their source begins. */
export class ShownHeadings {
  private readonly ids = new Map<number, string>();
  /** Every element id of the parts that have arrived. */
  private readonly arrived = new Set<string>();
  /** The first heading whose text as shown slugs to each slug, where that differs from its id's text. */
  private readonly shown = new Map<string, string>();
  private lastStart = -1;
  private complete = false;
  private waiting: Waiting | null = null;
  private entryStarts: Map<string, number> | null = null;

  constructor(readonly content: string) {}

  /** A part that has just gone into the view. */
  add(part: Pick<MarkupPart, 'ids' | 'headings'>) {
    for (const id of part.ids) this.arrived.add(id);
    for (const heading of part.headings ?? []) {
      // Ids are numbered in document order: the first heading of a start stays.
      if (!this.ids.has(heading.start)) this.ids.set(heading.start, heading.id);
      if (heading.shown !== undefined && !this.shown.has(heading.shown)) this.shown.set(heading.shown, heading.id);
      this.lastStart = Math.max(this.lastStart, heading.start);
    }
    const waiting = this.waiting;
    if (waiting?.kind === 'line') {
      const id = this.ids.get(waiting.start);
      // A later heading arrived first: the line renders none, and the entry
      // goes where it would once the note is all there.
      if (id !== undefined || this.lastStart > waiting.start) this.go(id ?? waiting.id, null);
    } else if (waiting?.kind === 'link') {
      if (this.arrived.has(waiting.id)) {
        this.go(waiting.id, null);
        return;
      }
      // The heading found so far; the link still waits for its own id, which
      // comes first should a later part have it.
      const found = this.fallback(waiting.id);
      if (found !== null && found !== waiting.at) this.go(found, { ...waiting, at: found });
    }
  }

  /** Scrolls to `id`; `next` goes on waiting after it, where the scroll itself does not. */
  private go(id: string, next: Waiting | null) {
    this.waiting = null;
    scrollToAnchor(id);
    if (next !== null) this.waiting = next;
  }

  /** No more parts will come: what still waits goes where it can. */
  finish() {
    this.complete = true;
    const waiting = this.waiting;
    this.waiting = null;
    if (waiting?.kind === 'line') {
      scrollToAnchor(waiting.id);
    } else if (waiting?.kind === 'link') {
      const found = this.fallback(waiting.id);
      if (found !== null && found !== waiting.at) scrollToAnchor(found);
    }
  }

  /** What was rendered gives way to other parts: none of its headings stand, and nothing waits. */
  restart() {
    this.ids.clear();
    this.arrived.clear();
    this.shown.clear();
    this.lastStart = -1;
    this.complete = false;
    this.waiting = null;
  }

  /**
   * The id a scroll to `id` goes to now, or null when it waits for parts
   * still to come. Each scroll asked for replaces the one waiting.
   */
  resolve(id: string): string | null {
    this.waiting = null;
    if (this.arrived.has(id)) return id;
    const found = this.fallback(id);
    if (this.complete) return found ?? id;
    this.waiting = { kind: 'link', id, at: found };
    return found;
  }

  /** Scrolls to the heading rendered from the line beginning at `start`; `id` is the table's own. */
  goToLine(start: number, id: string) {
    const rendered = this.ids.get(start);
    if (rendered !== undefined) {
      scrollToAnchor(rendered);
    } else if (this.complete || this.lastStart > start) {
      // The view renders no heading from the line.
      scrollToAnchor(id);
    } else {
      this.waiting = { kind: 'line', start, id };
    }
  }

  /** The heading whose contents entry has the id, else the first whose text as shown slugs to it. */
  private fallback(id: string): string | null {
    this.entryStarts ??= firstStarts(this.content);
    const start = this.entryStarts.get(id);
    const rendered = start === undefined ? undefined : this.ids.get(start);
    return rendered ?? this.shown.get(id) ?? null;
  }
}

/** Where the first heading line with each contents id begins. */
function firstStarts(content: string): Map<string, number> {
  const starts = new Map<string, number>();
  for (const heading of headingLinesOf(content)) {
    if (!starts.has(heading.entry.id)) starts.set(heading.entry.id, heading.start);
  }
  return starts;
}

let shown: ShownHeadings | null = null;

/** Registers the shown document's headings; the returned function removes them. */
export function showHeadings(headings: ShownHeadings): () => void {
  shown = headings;
  return () => {
    if (shown === headings) shown = null;
  };
}

/**
 * Scrolls to the heading that the view rendered from the heading line
 * beginning at `start` in `content`. A line the view renders no heading
 * from, or a document other than the one shown, goes to `id`, the table's
 * own. While the document is still rendering and that line's part has not
 * arrived, the scroll waits for it.
 */
export function scrollToHeadingLine(content: string, start: number, id: string) {
  if (shown !== null && shown.content === content) shown.goToLine(start, id);
  else scrollToAnchor(id);
}
