// Drawn diagrams kept by source and theme, so a diagram met again (the same
// note opened anew, the theme turned back, a block repeated) is put on the
// page without drawing it a second time.

/** What drawing one diagram gave. */
export interface Drawing {
  svg: string;
  /** The element id the SVG was drawn under: its style rules and markers are keyed on it. */
  elementId: string;
  bindFunctions?: (element: Element) => void;
}

/** The drawings of this many characters of SVG text are kept; the least recently used go first. */
const CACHE_CHARACTERS = 8 * 1024 * 1024;

export function drawingKey(theme: string, source: string): string {
  return `${theme}\n${source}`;
}

export class DrawingCache {
  private readonly drawings = new Map<string, Drawing>();
  private characters = 0;

  constructor(private readonly capacity = CACHE_CHARACTERS) {}

  get(key: string): Drawing | undefined {
    const drawing = this.drawings.get(key);
    if (drawing) {
      // Most recently used last, so the oldest leave first.
      this.drawings.delete(key);
      this.drawings.set(key, drawing);
    }
    return drawing;
  }

  set(key: string, drawing: Drawing) {
    this.remove(key);
    if (drawing.svg.length > this.capacity) return;
    this.drawings.set(key, drawing);
    this.characters += drawing.svg.length;
    for (const [oldest] of this.drawings) {
      if (this.characters <= this.capacity) break;
      this.remove(oldest);
    }
  }

  private remove(key: string) {
    const drawing = this.drawings.get(key);
    if (!drawing) return;
    this.drawings.delete(key);
    this.characters -= drawing.svg.length;
  }
}

/** The text as a regular expression that matches it literally. */
export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * The drawing's SVG under another element id. Mermaid writes the id into the
 * SVG's own id, its style rules (#id .node …) and the ids of its markers and
 * their url(#…) references; two diagrams on the page with one id would share
 * them, and one leaving would take the other's arrow heads along. Ids are
 * letters and digits after "mermaid-", so the old id ends where neither follows.
 */
export function svgUnderId(drawing: Drawing, elementId: string): string {
  if (drawing.elementId === elementId) return drawing.svg;
  return drawing.svg.replace(new RegExp(`${escapeRegExp(drawing.elementId)}(?![A-Za-z0-9])`, 'g'), elementId);
}
