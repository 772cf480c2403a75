import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../markdown/scrollToAnchor', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../markdown/scrollToAnchor')>()),
  scrollToAnchor: vi.fn(),
}));
const { scrollToAnchor } = await import('../markdown/scrollToAnchor');
const { MarkdownView } = await import('./MarkdownView');
const { TableOfContents } = await import('./TableOfContents');

beforeEach(() => vi.mocked(scrollToAnchor).mockClear());
afterEach(cleanup);

// A heading whose rendered text differs from its line: a formula, a chip's
// label, a character reference; and plain ones around them.
const HEADINGS = ['## Plain before', '## $1\\times 1$ 卷积层', '## See [[Note|the alias]]', '## Salt &amp; pepper', '## Plain after'];

function noteWith(fillerCount: number, fillerText: string): string {
  const filler = Array.from({ length: fillerCount }, (_, n) => `第 ${n} 段：${fillerText}`).join('\n\n');
  return `# Note\n\n${filler}\n\n${HEADINGS.map((line, index) => `${line}\n\nbelow-${index}`).join('\n\n')}\n`;
}

async function showNote(content: string) {
  const { container } = render(
    <>
      <MarkdownView content={content} documentId="note" />
      <TableOfContents content={content} />
    </>,
  );
  const deadline = Date.now() + 60000;
  while (!(container.querySelector('article[aria-busy="false"]') && container.querySelector('nav a'))) {
    if (Date.now() > deadline) throw new Error('the note or its contents did not show');
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
  }
  return container;
}

/** The text of the paragraph right after the element with the id. */
function below(container: HTMLElement, id: string): string | null {
  const heading = [...container.querySelectorAll('article [id]')].find((element) => element.id === id);
  return heading?.nextElementSibling?.textContent ?? null;
}

describe('a contents entry', { timeout: 120_000 }, () => {
  it.each([
    ['a short note', noteWith(300, 'filler words.')],
    // Over 256 KB the contents are listed off the page's thread.
    ['a note long enough to be listed off the thread', noteWith(3000, 'filler words that make the note long enough to be listed elsewhere. '.repeat(2))],
  ])('leads to the heading rendered from its own line in %s', async (_name, content) => {
    const container = await showNote(content);
    const entries = [...container.querySelectorAll<HTMLAnchorElement>('nav a')].slice(1);
    expect(entries.map((entry) => entry.textContent)).toEqual(['Plain before', '$1\\times 1$ 卷积层', 'See [[Note|the alias]]', 'Salt &amp; pepper', 'Plain after']);
    // The entries keep the table's own addresses.
    expect(entries[3].getAttribute('href')).toBe('#salt-amp-pepper');
    const reached = entries.map((entry) => {
      vi.mocked(scrollToAnchor).mockClear();
      entry.click();
      expect(scrollToAnchor).toHaveBeenCalledTimes(1);
      return vi.mocked(scrollToAnchor).mock.calls[0][0];
    });
    expect(reached.map((id) => below(container, id))).toEqual(HEADINGS.map((_, index) => `below-${index}`));
  });
});
