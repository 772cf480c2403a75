import type { Root } from 'hast';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { RENDER_DEADLINE_MS } from './renderClient';
import { REPLY_INTERVAL_MS, renderDocument } from './renderPipeline';
import { SEGMENT_SIZE } from './segments';

// A clock that moves only as the pipeline works: each segment costs time in
// proportion to its length, as on a machine of a given speed.
const clock = vi.hoisted(() => ({ now: 0, msPerCharacter: 0, segments: [] as number[] }));
vi.mock('./rehypeHeadingIds', async (importOriginal) => {
  const original = await importOriginal<typeof import('./rehypeHeadingIds')>();
  return {
    default: (options?: Parameters<typeof original.default>[0]) => {
      const transform = original.default(options);
      return (tree: Root) => {
        const length = tree.position?.end.offset ?? 0;
        clock.segments.push(length);
        clock.now += length * clock.msPerCharacter;
        transform(tree);
      };
    },
  };
});

const DOCUMENT = `# Top\n\n${Array.from({ length: 2500 }, (_, n) => `## Section ${n}\n\nSome words for section ${n}, enough to fill a line.\n\n`).join('')}`;

async function renderAt(msPerCharacter: number) {
  clock.now = 0;
  clock.msPerCharacter = msPerCharacter;
  clock.segments = [];
  vi.spyOn(performance, 'now').mockImplementation(() => clock.now);
  const sentAt: number[] = [];
  let html = '';
  await renderDocument(
    { content: DOCUMENT, callouts: [] },
    (part) => {
      sentAt.push(clock.now);
      html += part.html;
    },
    async () => true,
  );
  const gaps = sentAt.map((at, index) => at - (index === 0 ? 0 : sentAt[index - 1]));
  return { html, longestGap: Math.max(...gaps), segments: clock.segments };
}

afterEach(() => {
  vi.restoreAllMocks();
});

// Some 190 KB of text: four segments of full size.
describe('renderDocument on a slow machine', { timeout: 60_000 }, () => {
  it('sends something about every reply interval, far within the page deadline, and renders everything', async () => {
    // A full segment would take 8 s, most of the page's deadline.
    const { html, longestGap, segments } = await renderAt(8000 / SEGMENT_SIZE);
    expect(longestGap).toBeLessThanOrEqual(2 * REPLY_INTERVAL_MS);
    expect(longestGap).toBeLessThan(RENDER_DEADLINE_MS / 4);
    expect(Math.max(...segments)).toBeLessThan(SEGMENT_SIZE / 2);
    expect(html).toContain('id="section-2499"');
  });

  it('keeps segments of full size where the machine keeps up', async () => {
    const { html, segments } = await renderAt(100 / SEGMENT_SIZE);
    expect(Math.max(...segments)).toBeGreaterThanOrEqual(SEGMENT_SIZE);
    expect(html).toContain('id="section-2499"');
  });
});
