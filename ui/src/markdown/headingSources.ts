// The table of contents lists heading lines of the source, with ids slugged
// from the source text; the view gives each heading an id slugged from the
// text it renders. The two differ where the rendering changes the text (a
// formula, a chip's label, a character reference), and an entry's id then
// names no heading. So the shown document registers where each of its
// rendered headings begins in the source, and an entry goes to the heading
// rendered from its own line. The ids themselves stay as the view gives
// them: links into the note rely on them.
import { scrollToAnchor } from './scrollToAnchor';
import type { RenderedHeading } from './viewMarkup';

/** The rendered headings of the shown document, by where their source begins. */
export class ShownHeadings {
  private readonly ids = new Map<number, string>();
  private complete = false;
  /** An entry clicked before its part arrived: the line it waits for, and the id it was sent to. */
  private waiting: { start: number; sentTo: string } | null = null;

  constructor(readonly content: string) {}

  /** The headings of a part that has just gone into the view. */
  add(headings: readonly RenderedHeading[] | undefined) {
    for (const heading of headings ?? []) {
      // Ids are numbered in document order: the first heading of a start stays.
      if (!this.ids.has(heading.start)) this.ids.set(heading.start, heading.id);
    }
    const waiting = this.waiting;
    if (waiting === null) return;
    const id = this.ids.get(waiting.start);
    if (id === undefined) return;
    this.waiting = null;
    // Sent to the id its heading did get, it has found it already.
    if (id !== waiting.sentTo) scrollToAnchor(id);
  }

  /** No more parts will come. */
  finish() {
    this.complete = true;
    this.waiting = null;
  }

  /** What was rendered gives way to other parts: none of its headings stand. */
  restart() {
    this.ids.clear();
    this.complete = false;
    this.waiting = null;
  }

  /** Another scroll to an anchor has begun: an entry waiting for its heading gives way to it. */
  revealed() {
    this.waiting = null;
  }

  /** The id of the heading rendered from source beginning at `start`: null when none is, undefined while unknown yet. */
  idAt(start: number): string | null | undefined {
    const id = this.ids.get(start);
    if (id !== undefined) return id;
    return this.complete ? null : undefined;
  }

  wait(start: number, sentTo: string) {
    this.waiting = { start, sentTo };
  }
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
 * arrived, the scroll goes to `id` now (which is the heading's id as often
 * as not) and to the heading's own id when its part arrives.
 */
export function scrollToHeadingLine(content: string, start: number, id: string) {
  const headings = shown !== null && shown.content === content ? shown : null;
  const rendered = headings?.idAt(start);
  if (typeof rendered === 'string') {
    scrollToAnchor(rendered);
    return;
  }
  scrollToAnchor(id);
  if (headings !== null && rendered === undefined) headings.wait(start, id);
}
