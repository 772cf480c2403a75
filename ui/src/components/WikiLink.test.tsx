import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { DocumentRef, LinkResolution } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';

vi.mock('../ipc/commands', () => ({ resolveWikiLink: vi.fn() }));

const { resolveWikiLink } = await import('../ipc/commands');
const { WikiLink } = await import('./WikiLink');

const NOTE: DocumentRef = { documentId: 'n1', relativePath: 'notes/Note.md', name: 'Note' };
const OTHER: DocumentRef = { documentId: 'n2', relativePath: 'archive/Note.md', name: 'Note (old)' };

const openDocument = vi.fn(async (_path: string) => true);

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function renderChip(target = 'Note', heading: string | null = null) {
  render(
    <div data-testid="column" style={{ overflowY: 'auto' }}>
      <article className="markdown-body">
        <WikiLink sourceDocumentId="src" target={target} heading={heading}>
          label
        </WikiLink>
        <h2 id="setup">Setup</h2>
        <h2 id="setup-2">Setup</h2>
      </article>
    </div>,
  );
  // Only the first heading of the slug sits where the scroll should go.
  document.getElementById('setup')!.getBoundingClientRect = () => DOMRect.fromRect({ y: 300, height: 20 });
  document.getElementById('setup-2')!.getBoundingClientRect = () => DOMRect.fromRect({ y: 900, height: 20 });
  return screen.getByRole('button', { name: /label/ });
}

beforeEach(() => {
  vi.resetAllMocks();
  openDocument.mockResolvedValue(true);
  useWorkspaceStore.setState({ openDocument });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('WikiLink', () => {
  it('resolves on click, opens the target and scrolls to the first heading of that slug', async () => {
    vi.useFakeTimers();
    const scroll = vi.fn();
    Element.prototype.scrollTo = scroll;
    const answer = deferred<LinkResolution>();
    vi.mocked(resolveWikiLink).mockReturnValue(answer.promise);
    const chip = renderChip('Note', ' Setup ');
    expect(chip.className).toBe('wiki-link wiki-link-idle');
    expect(chip.title).toBe('打开 Note');

    fireEvent.click(chip);
    expect(chip.className).toBe('wiki-link wiki-link-loading');
    expect(chip.querySelector('svg.animate-spin')).not.toBeNull();
    fireEvent.click(chip);
    expect(resolveWikiLink).toHaveBeenCalledTimes(1);
    expect(resolveWikiLink).toHaveBeenCalledWith('src', 'Note');

    await act(async () => answer.resolve({ status: 'resolved', target: NOTE, candidates: [] }));
    expect(chip.className).toBe('wiki-link wiki-link-resolved');
    expect(openDocument).toHaveBeenCalledWith('notes/Note.md');
    expect(scroll).not.toHaveBeenCalled();
    await act(async () => vi.runAllTimers());
    // The column holding the article scrolls, and nothing else.
    expect(scroll.mock.contexts).toEqual([screen.getByTestId('column')]);
    expect(scroll).toHaveBeenCalledWith({ top: 300, behavior: 'smooth' });
  });

  it('does not scroll when the document did not open', async () => {
    vi.useFakeTimers();
    const scroll = vi.fn();
    Element.prototype.scrollTo = scroll;
    openDocument.mockResolvedValue(false);
    vi.mocked(resolveWikiLink).mockResolvedValue({ status: 'resolved', target: NOTE, candidates: [] });
    const chip = renderChip('Note', 'Setup');
    await act(async () => fireEvent.click(chip));
    await act(async () => vi.runAllTimers());
    expect(chip.className).toBe('wiki-link wiki-link-resolved');
    expect(scroll).not.toHaveBeenCalled();
  });

  it('offers the candidates of an ambiguous link in order and opens the chosen one', async () => {
    vi.mocked(resolveWikiLink).mockResolvedValue({ status: 'ambiguous', target: null, candidates: [NOTE, OTHER] });
    const chip = renderChip();
    await act(async () => fireEvent.click(chip));
    expect(chip.className).toBe('wiki-link wiki-link-ambiguous');
    const menu = screen.getByRole('menu');
    expect(menu.firstElementChild!.textContent).toBe('选择目标文档');
    const items = screen.getAllByRole('menuitem');
    expect(items.map((item) => item.textContent)).toEqual(['Notenotes/Note.md', 'Note (old)archive/Note.md']);

    await act(async () => fireEvent.click(items[1]));
    expect(openDocument).toHaveBeenCalledWith('archive/Note.md');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(chip.className).toBe('wiki-link wiki-link-ambiguous');
  });

  it('keeps an open menu when a later click finds nothing', async () => {
    vi.mocked(resolveWikiLink).mockResolvedValueOnce({ status: 'ambiguous', target: null, candidates: [NOTE, OTHER] });
    vi.mocked(resolveWikiLink).mockResolvedValueOnce({ status: 'unresolved', target: null, candidates: [] });
    const chip = renderChip();
    await act(async () => fireEvent.click(chip));
    await act(async () => fireEvent.click(chip));
    expect(chip.className).toBe('wiki-link wiki-link-unresolved');
    expect(screen.getAllByRole('menuitem')).toHaveLength(2);
  });

  it.each([
    ['an unresolved answer', () => vi.mocked(resolveWikiLink).mockResolvedValue({ status: 'unresolved', target: null, candidates: [] })],
    ['a rejection', () => vi.mocked(resolveWikiLink).mockRejectedValue({ code: 'WORKSPACE_NOT_OPEN', message: 'x' })],
  ])('marks the chip unresolved on %s', async (_name, arrange) => {
    arrange();
    const chip = renderChip('Missing');
    await act(async () => fireEvent.click(chip));
    expect(chip.className).toBe('wiki-link wiki-link-unresolved');
    expect(chip.title).toBe('未找到文档：Missing');
    expect(chip.querySelector('svg.lucide-file-question')?.getAttribute('width')).toBe('12');
    expect(openDocument).not.toHaveBeenCalled();
  });

  it('names the current document for an empty target', () => {
    expect(renderChip('', 'Setup').title).toBe('打开 当前文档');
  });
});
