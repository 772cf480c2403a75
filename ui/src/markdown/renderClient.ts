// The page's side of the rendering worker: one job at a time per client. A
// newer job cancels the older one, whose late replies are dropped; a worker
// that goes silent past the deadline is ended and replaced, so no document
// can keep the renderer busy for good.
import type { HeadingLine } from './extractHeadings';
import { createRenderService, type ServiceReply, type ServiceRequest } from './renderService';
import type { CalloutMarkup, MarkupPart } from './viewMarkup';

/** What the client needs of a worker. */
export interface Endpoint {
  postMessage(request: ServiceRequest): void;
  onmessage: ((event: { data: ServiceReply }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  terminate(): void;
}

/** How long a job may go without a reply before it is given up. */
export const RENDER_DEADLINE_MS = 10_000;

export interface JobHandlers {
  onReply(reply: ServiceReply): void;
  /** The worker failed to load or went silent past the deadline. */
  onFailure(reason: 'deadline' | 'worker'): void;
}

interface Job extends JobHandlers {
  id: number;
  timer: ReturnType<typeof setTimeout> | undefined;
}

type JobRequest =
  | { type: 'render'; content: string; callouts: readonly CalloutMarkup[] }
  | { type: 'headings'; content: string };

let nextJobId = 1;

export class RenderClient {
  private endpoint: Endpoint | null = null;
  private job: Job | null = null;

  constructor(
    private readonly createEndpoint: () => Endpoint,
    private readonly deadlineMs = RENDER_DEADLINE_MS,
  ) {}

  /** Starts a job; the returned function cancels it if it is still the current one. */
  start(request: JobRequest, handlers: JobHandlers): () => void {
    this.cancel();
    const id = nextJobId++;
    const job: Job = { ...handlers, id, timer: undefined };
    this.job = job;
    this.arm(job);
    this.connect().postMessage({ ...request, id } as ServiceRequest);
    return () => {
      if (this.job === job) this.cancel();
    };
  }

  /**
   * Starts the worker ahead of the first document and runs a small one
   * through it, so the first real rendering does not wait for the script to
   * load and compile. Its replies belong to no job and are dropped.
   */
  warmUp(request: JobRequest) {
    this.connect().postMessage({ ...request, id: 0 } as ServiceRequest);
  }

  private connect(): Endpoint {
    if (this.endpoint) return this.endpoint;
    const endpoint = this.createEndpoint();
    endpoint.onmessage = (event) => this.receive(event.data);
    endpoint.onerror = () => this.fail('worker');
    this.endpoint = endpoint;
    return endpoint;
  }

  private cancel() {
    const job = this.job;
    if (!job) return;
    clearTimeout(job.timer);
    this.job = null;
    this.endpoint?.postMessage({ type: 'cancel', id: job.id });
  }

  /** The deadline runs from the last reply of the job: it measures silence, never the job's length. */
  private arm(job: Job) {
    clearTimeout(job.timer);
    job.timer = setTimeout(() => this.expire(job), this.deadlineMs);
  }

  /**
   * The deadline has passed with no reply as far as this thread has seen. A
   * thread that was busy runs an overdue timer before the replies that came
   * meanwhile (WebKit does), so the verdict waits one turn for them: a reply
   * in between arms the deadline afresh.
   */
  private expire(job: Job) {
    job.timer = setTimeout(() => {
      if (this.job === job) this.fail('deadline');
    }, 0);
  }

  private fail(reason: 'deadline' | 'worker') {
    const job = this.job;
    // A worker that is stuck or broken is replaced for the next job.
    this.endpoint?.terminate();
    this.endpoint = null;
    if (!job) return;
    clearTimeout(job.timer);
    this.job = null;
    job.onFailure(reason);
  }

  private receive(reply: ServiceReply) {
    const job = this.job;
    if (!job || reply.id !== job.id) return;
    const finished = reply.type !== 'part';
    if (finished) {
      clearTimeout(job.timer);
      this.job = null;
    } else {
      this.arm(job);
    }
    job.onReply(reply);
  }
}

function workerEndpoint(): Endpoint {
  return new Worker(new URL('./renderWorker.ts', import.meta.url), { type: 'module' }) as unknown as Endpoint;
}

/** The same service on the page's own thread, for engines without workers (the test environment). */
export function inProcessEndpoint(): Endpoint {
  let ended = false;
  const endpoint: Endpoint = {
    onmessage: null,
    onerror: null,
    postMessage(request) {
      setTimeout(() => {
        if (!ended) handle(request);
      }, 0);
    },
    terminate() {
      ended = true;
    },
  };
  const handle = createRenderService((reply) => {
    setTimeout(() => {
      if (!ended) endpoint.onmessage?.({ data: reply });
    }, 0);
  });
  return endpoint;
}

const createEndpoint = typeof Worker === 'function' ? workerEndpoint : inProcessEndpoint;

/** Renders the shown document. */
export const documentRenderer = new RenderClient(createEndpoint);

const WARM_UP_DOCUMENT = [
  '# Warm up',
  'Some *text* with **strong** words, `code`, [a link](x.md), [[a chip]] and $x^2$.',
  '- [x] a task\n- an item',
  '| a | b |\n|---|---|\n| 1 | 2 |',
  '> a quote',
  '```js\nconst value = 1;\n```',
  '$$\n\\frac{1}{2}\n$$',
].join('\n\n');

if (createEndpoint === workerEndpoint) documentRenderer.warmUp({ type: 'render', content: WARM_UP_DOCUMENT, callouts: [] });
/** Lists the headings of large documents for the table of contents. */
export const headingsRenderer = new RenderClient(createEndpoint);

export interface RenderHandlers {
  onPart(part: MarkupPart, index: number): void;
  onDone(): void;
  onError(message: string): void;
  onTimeout(): void;
}

export function renderMarkdown(content: string, callouts: readonly CalloutMarkup[], handlers: RenderHandlers): () => void {
  return documentRenderer.start(
    { type: 'render', content, callouts },
    {
      onReply(reply) {
        if (reply.type === 'part') handlers.onPart(reply.part, reply.index);
        else if (reply.type === 'done') handlers.onDone();
        else if (reply.type === 'error') handlers.onError(reply.message);
      },
      onFailure(reason) {
        if (reason === 'deadline') handlers.onTimeout();
        else handlers.onError('the rendering worker failed');
      },
    },
  );
}

export function listHeadings(content: string, onEntries: (entries: HeadingLine[] | null) => void): () => void {
  return headingsRenderer.start(
    { type: 'headings', content },
    {
      onReply(reply) {
        onEntries(reply.type === 'headings' ? reply.entries : null);
      },
      onFailure() {
        onEntries(null);
      },
    },
  );
}
