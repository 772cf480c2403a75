import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Backlink } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';

vi.mock('../ipc/commands', () => ({ getDocumentBacklinks: vi.fn() }));

const { getDocumentBacklinks } = await import('../ipc/commands');
const { BacklinksPanel } = await import('./BacklinksPanel');

const openDocument = vi.fn(async (_path: string) => true);

function backlink(source: string, line: number, context = `${source} line ${line}`): Backlink {
  return {
    sourceDocumentId: source,
    sourceRelativePath: `dir/${source}.md`,
    sourceName: source,
    rawTarget: 'x',
    heading: null,
    displayText: null,
    line,
    context,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((res) => (resolve = res));
  return { promise, resolve };
}

beforeEach(() => {
  vi.resetAllMocks();
  useWorkspaceStore.setState({ openDocument });
});
afterEach(cleanup);

describe('BacklinksPanel', () => {
  it('groups references by source and opens the source from a header or a reference', async () => {
    vi.mocked(getDocumentBacklinks).mockResolvedValue([backlink('a', 3), backlink('a', 9), backlink('a', 9), backlink('b', 1)]);
    render(<BacklinksPanel documentId="doc" />);
    expect(screen.getByText('正在加载反向链接…')).toBeTruthy();
    await act(async () => {});
    expect(getDocumentBacklinks).toHaveBeenCalledWith('doc');
    expect(screen.getByText('2 个来源 · 4 条引用')).toBeTruthy();

    const header = screen.getByTitle('dir/a.md');
    expect(header.textContent).toBe('a3');
    const references = screen.getAllByTitle(/^打开 dir\/a\.md:/);
    expect(references.map((button) => button.title)).toEqual(['打开 dir/a.md:3', '打开 dir/a.md:9', '打开 dir/a.md:9']);
    expect(references[1].textContent).toBe('a line 9第 9 行');

    fireEvent.click(header);
    fireEvent.click(screen.getByTitle('打开 dir/b.md:1'));
    expect(openDocument.mock.calls).toEqual([['dir/a.md'], ['dir/b.md']]);
  });

  it.each([
    ['no backlinks', () => vi.mocked(getDocumentBacklinks).mockResolvedValue([]), '没有文档链接到这里'],
    ['a rejection', () => vi.mocked(getDocumentBacklinks).mockRejectedValue({ message: 'db' }), '无法加载反向链接'],
  ])('shows its state for %s', async (_name, arrange, text) => {
    arrange();
    render(<BacklinksPanel documentId="doc" />);
    await act(async () => {});
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows only the last document of a quick switch, whatever order the answers come in', async () => {
    const answers = { a: deferred<Backlink[]>(), b: deferred<Backlink[]>(), c: deferred<Backlink[]>() };
    vi.mocked(getDocumentBacklinks).mockImplementation((id) => answers[id as keyof typeof answers].promise);
    const { rerender } = render(<BacklinksPanel documentId="a" />);
    rerender(<BacklinksPanel documentId="b" />);
    rerender(<BacklinksPanel documentId="c" />);

    await act(async () => answers.a.resolve([backlink('from-a', 1)]));
    expect(screen.getByText('正在加载反向链接…')).toBeTruthy();
    await act(async () => answers.c.resolve([backlink('from-c', 2)]));
    await act(async () => answers.b.resolve([backlink('from-b', 3)]));
    expect(screen.getByTitle('dir/from-c.md')).toBeTruthy();
    expect(screen.queryByTitle('dir/from-a.md')).toBeNull();
    expect(screen.queryByTitle('dir/from-b.md')).toBeNull();
  });
});
