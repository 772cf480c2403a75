import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

// Every document is given up on at once, as a worker silent past the deadline would be.
vi.mock('../markdown/renderClient', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../markdown/renderClient')>()),
  renderMarkdown: (_content: string, _callouts: unknown, handlers: { onTimeout(): void }) => {
    const timer = setTimeout(() => handlers.onTimeout(), 0);
    return () => clearTimeout(timer);
  },
}));
const { MarkdownView } = await import('./MarkdownView');
const { TableOfContents } = await import('./TableOfContents');

afterEach(cleanup);

/** The document shown plain beside its table of contents, once both are there. */
async function showPlain(content: string) {
  const { container } = render(
    <>
      <MarkdownView content={content} documentId="doc" />
      <TableOfContents content={content} />
    </>,
  );
  const deadline = Date.now() + 20000;
  while (!(container.querySelector('[data-testid="document-plain-notice"]') && container.querySelector('nav'))) {
    if (Date.now() > deadline) throw new Error('the plain document or its table did not show');
    await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
  }
  const article = container.querySelector('article.markdown-body')!;
  const ids = new Set([...article.querySelectorAll('[id]')].map((element) => element.id));
  const targets = [...container.querySelectorAll('nav a')].map((link) => link.getAttribute('href')!.slice(1));
  const text = [...article.querySelectorAll('pre')].map((pre) => pre.textContent).join('');
  return { ids, targets, text };
}

const SAME_HEADINGS = (count: number, body: string) =>
  Array.from({ length: count }, (_, n) => `## same\n\n${body} ${n}\n\n`).join('');

// Thousands of entries are slow to write in the test document.
describe('a document shown as plain text', { timeout: 120_000 }, () => {
  it.each([
    ['repeated, marked-up and escaped headings', '# *snake_case* tips\n\n## A\n## A\n## A 2\n\n# <b>x</b> & "y"\r\n\n```\n# not a heading\n```\nSetext\n===\n', 'bxb-y'],
    ['5,000 headings of the same text', SAME_HEADINGS(5000, 'text'), 'same-5000'],
    // Over 256 KB the table lists its headings in the worker.
    ['5,000 headings in a document listed off the thread', SAME_HEADINGS(5000, 'Filler words of a section body. '.repeat(2)), 'same-5000'],
  ])('keeps a target for every table entry: %s', async (_name, content, last) => {
    const { ids, targets, text } = await showPlain(content);
    expect(targets.at(-1)).toBe(last);
    expect(targets.filter((id) => !ids.has(id))).toEqual([]);
    // The anchors take nothing from the text (the page reads a line break as one character).
    expect(text).toBe(content.replace(/\r\n/g, '\n'));
  });
});
