import { describe, expect, it } from 'vitest';

import { createRenderService, type ServiceReply } from './renderService';
import { SEGMENT_SIZE } from './segments';

const settle = () => new Promise((resolve) => setTimeout(resolve, 50));

async function run(requests: Parameters<ReturnType<typeof createRenderService>>[0][], wait = 3000) {
  const replies: ServiceReply[] = [];
  const handle = createRenderService((reply) => replies.push(reply));
  for (const request of requests) handle(request);
  const deadline = Date.now() + wait;
  while (Date.now() < deadline && !replies.some((reply) => reply.type !== 'part' && reply.id === requests.at(-1)!.id)) await settle();
  await settle();
  return replies;
}

// Long enough for several segments, so a newer request finds the older one mid-way.
const LONG = Array.from({ length: 600 }, (_, n) => `## Part ${n}\n\n${'Words of the part. '.repeat(20)}\n\n`).join('');

describe('the rendering service', () => {
  it('renders a document into parts and says when it is done', async () => {
    const replies = await run([{ type: 'render', id: 1, content: '# Title\n\nText', callouts: [] }]);
    expect(replies.map((reply) => reply.type)).toEqual(['part', 'done']);
    const [first] = replies;
    expect(first.type === 'part' && first.part.html).toBe('<h1 id="title">Title</h1>\n<p>Text</p>');
  });

  it('stops an older rendering when a newer one comes, sending nothing more for it', async () => {
    expect(LONG.length).toBeGreaterThan(3 * SEGMENT_SIZE);
    const replies = await run(
      [
        { type: 'render', id: 1, content: LONG, callouts: [] },
        { type: 'render', id: 2, content: '# Short', callouts: [] },
      ],
      20000,
    );
    const older = replies.filter((reply) => reply.id === 1);
    expect(older.every((reply) => reply.type === 'part')).toBe(true);
    expect(older.length).toBeLessThanOrEqual(1);
    expect(replies.filter((reply) => reply.id === 2).map((reply) => reply.type)).toEqual(['part', 'done']);
  }, 30000);

  it('stops on a cancel', async () => {
    const replies = await run([
      { type: 'render', id: 1, content: LONG, callouts: [] },
      { type: 'cancel', id: 1 },
      { type: 'headings', id: 2, content: '# A' },
    ]);
    expect(replies.filter((reply) => reply.id === 1 && reply.type !== 'part')).toEqual([]);
    expect(replies.find((reply) => reply.id === 2)).toEqual({ type: 'headings', id: 2, entries: [{ entry: { id: 'a', level: 1, text: 'A' }, start: 0, end: 3 }] });
  });

  it('reports a document the pipeline cannot take as an error', async () => {
    const replies = await run([{ type: 'render', id: 1, content: `${'>'.repeat(5000)} deep`, callouts: [] }], 20000);
    expect(replies).toEqual([{ type: 'error', id: 1, message: expect.stringContaining('RangeError') }]);
  }, 30000);

  it('numbers heading ids across segments as over the whole document', async () => {
    const replies = await run([{ type: 'render', id: 1, content: `${LONG}## Part 3\n\n## Part 3\n`, callouts: [] }], 20000);
    const ids = replies.flatMap((reply) => (reply.type === 'part' ? reply.part.ids : []));
    expect(ids).toHaveLength(602);
    expect(ids.slice(-2)).toEqual(['part-3-2', 'part-3-3']);
    expect(replies.filter((reply) => reply.type === 'part').length).toBeGreaterThan(1);
  }, 30000);
});
