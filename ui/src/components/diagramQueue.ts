// Diagrams are drawn one at a time, each in a task of its own, the one
// nearest the view first. Drawing one diagram takes tens of milliseconds of
// script and layout; a note of hundreds drawn back to back in one promise
// chain kept the page from answering input, painting or filling its boxes
// for minutes. Between two drawings the page runs its other tasks.

/** One diagram waiting to be drawn. */
export interface DiagramJob {
  /**
   * Where the drawing goes. Its distance from the view orders the queue; while
   * it is off the page (its box gave up its markup) the job is passed over.
   */
  readonly element: Element;
  /** Draws the diagram. The next job starts in a later task once this settles. */
  run(): Promise<void>;
}

/** Schedules a callback as a task of its own, after whatever input and paint are waiting. */
export type PostTask = (callback: () => void) => void;

/** Pixels between the element and the visible part of the window (0 when on screen). */
export type DistanceFromView = (element: Element) => number;

// A message to a channel is a task: unlike a promise chain it lets input,
// paint and observers run before it, and unlike a zero-delay timer it is not
// clamped to 4 ms once nested.
function postMessageTask(): PostTask {
  if (typeof MessageChannel !== 'function') return (callback) => setTimeout(callback, 0);
  const channel = new MessageChannel();
  const waiting: Array<() => void> = [];
  channel.port1.onmessage = () => waiting.shift()?.();
  return (callback) => {
    waiting.push(callback);
    channel.port2.postMessage(null);
  };
}

function distanceFromWindow(element: Element): number {
  const box = element.getBoundingClientRect();
  return Math.max(0, box.top - window.innerHeight, -box.bottom);
}

export class DiagramQueue {
  private readonly jobs = new Set<DiagramJob>();
  private posted = false;
  private running = false;

  constructor(
    private readonly post: PostTask = postMessageTask(),
    private readonly distance: DistanceFromView = distanceFromWindow,
  ) {}

  /** Queues the job; the returned function takes it out again (the diagram left). */
  add(job: DiagramJob): () => void {
    this.jobs.add(job);
    this.wake();
    return () => {
      this.jobs.delete(job);
    };
  }

  /**
   * Looks at the queue again: called when elements came back on the page,
   * since jobs whose elements were off it were passed over.
   */
  wake() {
    if (this.posted || this.running || this.jobs.size === 0) return;
    this.posted = true;
    this.post(() => void this.runNext());
  }

  /** Jobs still waiting, whether on the page or not. */
  get size(): number {
    return this.jobs.size;
  }

  private nearest(): DiagramJob | null {
    let best: DiagramJob | null = null;
    let bestDistance = Infinity;
    for (const job of this.jobs) {
      if (!job.element.isConnected) continue;
      const distance = this.distance(job.element);
      if (distance < bestDistance) {
        best = job;
        bestDistance = distance;
        if (distance === 0) break;
      }
    }
    return best;
  }

  private async runNext() {
    this.posted = false;
    const job = this.nearest();
    if (!job) return;
    this.jobs.delete(job);
    this.running = true;
    try {
      await job.run();
    } catch {
      // A job reports its own failure; the queue only moves on.
    } finally {
      this.running = false;
      this.wake();
    }
  }
}

/** The page's one queue: two diagrams are never drawn at the same time. */
export const diagramQueue = new DiagramQueue();
