import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { RenderClient, type Endpoint } from './renderClient';
import type { ServiceReply, ServiceRequest } from './renderService';

/** A worker stand-in that records requests and replies when told to. */
function fakeEndpoint() {
  const endpoint = {
    sent: [] as ServiceRequest[],
    terminated: false,
    onmessage: null as Endpoint['onmessage'],
    onerror: null as Endpoint['onerror'],
    postMessage(request: ServiceRequest) {
      endpoint.sent.push(request);
    },
    terminate() {
      endpoint.terminated = true;
    },
    reply(message: ServiceReply) {
      endpoint.onmessage?.({ data: message });
    },
  };
  return endpoint;
}

const part = (html: string) => ({ html, ids: [], chips: [], diagrams: [] });

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('RenderClient', () => {
  function setUp(deadline = 1000) {
    const endpoints: Array<ReturnType<typeof fakeEndpoint>> = [];
    const client = new RenderClient(() => {
      const endpoint = fakeEndpoint();
      endpoints.push(endpoint);
      return endpoint;
    }, deadline);
    const handlers = () => ({ onReply: vi.fn(), onFailure: vi.fn() });
    return { client, endpoints, handlers };
  }

  it('passes parts and the end of a job to its handlers', () => {
    const { client, endpoints, handlers } = setUp();
    const job = handlers();
    client.start({ type: 'render', content: '# A', callouts: [] }, job);
    const [request] = endpoints[0].sent;
    expect(request).toMatchObject({ type: 'render', content: '# A' });
    endpoints[0].reply({ type: 'part', id: request.id, index: 0, part: part('<h1>A</h1>') });
    endpoints[0].reply({ type: 'done', id: request.id });
    expect(job.onReply.mock.calls.map(([reply]) => reply.type)).toEqual(['part', 'done']);
    vi.advanceTimersByTime(5000);
    expect(job.onFailure).not.toHaveBeenCalled();
  });

  it('cancels the older job when a newer one starts, and drops its late replies', () => {
    const { client, endpoints, handlers } = setUp();
    const older = handlers();
    const newer = handlers();
    client.start({ type: 'render', content: 'old', callouts: [] }, older);
    client.start({ type: 'render', content: 'new', callouts: [] }, newer);
    const [first, cancel, second] = endpoints[0].sent;
    expect(cancel).toEqual({ type: 'cancel', id: first.id });
    endpoints[0].reply({ type: 'part', id: first.id, index: 0, part: part('late') });
    endpoints[0].reply({ type: 'done', id: first.id });
    endpoints[0].reply({ type: 'done', id: second.id });
    expect(older.onReply).not.toHaveBeenCalled();
    expect(newer.onReply).toHaveBeenCalledTimes(1);
  });

  it('cancels on request and ignores whatever the worker still sends', () => {
    const { client, endpoints, handlers } = setUp();
    const job = handlers();
    const cancel = client.start({ type: 'headings', content: '# A' }, job);
    cancel();
    const [request, cancelled] = endpoints[0].sent;
    expect(cancelled).toEqual({ type: 'cancel', id: request.id });
    endpoints[0].reply({ type: 'headings', id: request.id, entries: [] });
    expect(job.onReply).not.toHaveBeenCalled();
    vi.advanceTimersByTime(5000);
    expect(job.onFailure).not.toHaveBeenCalled();
  });

  it('hands an error reply to the job and keeps the worker', () => {
    const { client, endpoints, handlers } = setUp();
    const job = handlers();
    client.start({ type: 'render', content: 'x', callouts: [] }, job);
    endpoints[0].reply({ type: 'error', id: endpoints[0].sent[0].id, message: 'RangeError: too deep' });
    expect(job.onReply).toHaveBeenCalledWith({ type: 'error', id: endpoints[0].sent[0].id, message: 'RangeError: too deep' });
    expect(endpoints[0].terminated).toBe(false);
  });

  it('ends a worker that stays silent past the deadline and starts the next job on a fresh one', () => {
    const { client, endpoints, handlers } = setUp(1000);
    const stuck = handlers();
    client.start({ type: 'render', content: 'slow', callouts: [] }, stuck);
    vi.advanceTimersByTime(600);
    endpoints[0].reply({ type: 'part', id: endpoints[0].sent[0].id, index: 0, part: part('a') });
    // Each reply gives the job a new deadline.
    vi.advanceTimersByTime(600);
    expect(stuck.onFailure).not.toHaveBeenCalled();
    vi.advanceTimersByTime(600);
    expect(stuck.onFailure).toHaveBeenCalledWith('deadline');
    expect(endpoints[0].terminated).toBe(true);

    const next = handlers();
    client.start({ type: 'render', content: 'next', callouts: [] }, next);
    expect(endpoints).toHaveLength(2);
    expect(endpoints[1].sent[0]).toMatchObject({ type: 'render', content: 'next' });
  });

  it('starts the worker ahead of the first job and drops what the warm-up sends', () => {
    const { client, endpoints, handlers } = setUp();
    client.warmUp({ type: 'render', content: '# Warm', callouts: [] });
    expect(endpoints).toHaveLength(1);
    const job = handlers();
    client.start({ type: 'render', content: '# Real', callouts: [] }, job);
    endpoints[0].reply({ type: 'part', id: 0, index: 0, part: part('warm') });
    endpoints[0].reply({ type: 'done', id: 0 });
    expect(job.onReply).not.toHaveBeenCalled();
    expect(endpoints).toHaveLength(1);
    expect(endpoints[0].sent.map((request) => request.type)).toEqual(['render', 'render']);
  });

  it('fails the job when the worker itself fails', () => {
    const { client, endpoints, handlers } = setUp();
    const job = handlers();
    client.start({ type: 'render', content: 'x', callouts: [] }, job);
    endpoints[0].onerror?.(new Event('error'));
    expect(job.onFailure).toHaveBeenCalledWith('worker');
    expect(endpoints[0].terminated).toBe(true);
  });
});

describe('the deadline counts silence, not the length of a job', () => {
  const DEADLINE = 1000;
  // The verdict waits one more turn of the event loop, which fake timers count as a millisecond.
  const TURN = 1;

  function startJob(type: 'render' | 'headings') {
    const endpoints: Array<ReturnType<typeof fakeEndpoint>> = [];
    const client = new RenderClient(() => {
      const endpoint = fakeEndpoint();
      endpoints.push(endpoint);
      return endpoint;
    }, DEADLINE);
    const job = { onReply: vi.fn(), onFailure: vi.fn() };
    const request = type === 'render' ? { type, content: 'x', callouts: [] } : { type, content: 'x' };
    client.start(request as Parameters<RenderClient['start']>[0], job);
    const id = endpoints[0].sent[0].id;
    let index = 0;
    const sendPart = () => endpoints[0].reply({ type: 'part', id, index: index++, part: part('p') });
    return { client, endpoints, job, id, sendPart };
  }

  it.each(['render', 'headings'] as const)('gives a %s job up once the worker stays silent for the deadline', (type) => {
    const { endpoints, job } = startJob(type);
    vi.advanceTimersByTime(DEADLINE - 1);
    expect(job.onFailure).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1 + TURN);
    expect(job.onFailure).toHaveBeenCalledWith('deadline');
    expect(endpoints[0].terminated).toBe(true);
  });

  it('keeps a job whose parts arrive within the deadline of each other, however long it runs', () => {
    const { endpoints, job, id, sendPart } = startJob('render');
    // Ten deadlines in all, a part every nine tenths of one.
    for (let elapsed = 0; elapsed < 10 * DEADLINE; elapsed += 0.9 * DEADLINE) {
      vi.advanceTimersByTime(0.9 * DEADLINE);
      sendPart();
    }
    expect(job.onFailure).not.toHaveBeenCalled();
    endpoints[0].reply({ type: 'done', id });
    vi.advanceTimersByTime(10 * DEADLINE);
    expect(job.onFailure).not.toHaveBeenCalled();
    expect(job.onReply).toHaveBeenCalledTimes(13);
  });

  it('gives a job up when parts arrived and then the worker went silent', () => {
    const { job, sendPart } = startJob('render');
    sendPart();
    vi.advanceTimersByTime(0.5 * DEADLINE);
    sendPart();
    vi.advanceTimersByTime(DEADLINE - 1);
    expect(job.onFailure).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1 + TURN);
    expect(job.onFailure).toHaveBeenCalledWith('deadline');
    expect(job.onReply).toHaveBeenCalledTimes(2);
  });

  it('lets in a reply that waited behind an overdue deadline before giving the job up', () => {
    const { job, sendPart } = startJob('render');
    // The thread was busy past the deadline: its timer runs first, then the reply that came meanwhile.
    vi.advanceTimersToNextTimer();
    sendPart();
    vi.advanceTimersByTime(DEADLINE - 1);
    expect(job.onFailure).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1 + TURN);
    expect(job.onFailure).toHaveBeenCalledWith('deadline');
  });

  it('does not count replies of a cancelled job, or of the warm-up, as signs of the current one', () => {
    const { client, endpoints, id: oldId } = startJob('render');
    client.warmUp({ type: 'render', content: 'warm', callouts: [] });
    const current = { onReply: vi.fn(), onFailure: vi.fn() };
    client.start({ type: 'render', content: 'new', callouts: [] }, current);
    for (let index = 0; index < 4; index += 1) {
      vi.advanceTimersByTime(0.4 * DEADLINE);
      endpoints[0].reply({ type: 'part', id: oldId, index, part: part('old') });
      endpoints[0].reply({ type: 'part', id: 0, index, part: part('warm') });
    }
    expect(current.onReply).not.toHaveBeenCalled();
    expect(current.onFailure).toHaveBeenCalledWith('deadline');
  });
});
