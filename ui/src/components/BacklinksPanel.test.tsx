import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Backlink } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { fakeScrollerLayout } from './fakeScrollerLayout';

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

// The side panel's body the list scrolls in is given a height. With no
// resize observer, rows keep their estimates: a header and a reference of
// one line as the panel's styles draw them.
const VIEW_HEIGHT = 600;
const HEADER_HEIGHT = 29;
const REFERENCE_HEIGHT = 51;
fakeScrollerLayout(VIEW_HEIGHT);

function renderPanel(documentId: string) {
  const panel = (id: string) => (
    <div data-scroller="true" style={{ overflow: 'auto', height: VIEW_HEIGHT }}>
      <BacklinksPanel documentId={id} />
    </div>
  );
  const result = render(panel(documentId));
  return { ...result, rerenderPanel: (id: string) => result.rerender(panel(id)) };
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
    renderPanel('doc');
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
    renderPanel('doc');
    await act(async () => {});
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('shows only the last document of a quick switch, whatever order the answers come in', async () => {
    const answers = { a: deferred<Backlink[]>(), b: deferred<Backlink[]>(), c: deferred<Backlink[]>() };
    vi.mocked(getDocumentBacklinks).mockImplementation((id) => answers[id as keyof typeof answers].promise);
    const { rerenderPanel } = renderPanel('a');
    rerenderPanel('b');
    rerenderPanel('c');

    await act(async () => answers.a.resolve([backlink('from-a', 1)]));
    expect(screen.getByText('正在加载反向链接…')).toBeTruthy();
    await act(async () => answers.c.resolve([backlink('from-c', 2)]));
    await act(async () => answers.b.resolve([backlink('from-b', 3)]));
    expect(screen.getByTitle('dir/from-c.md')).toBeTruthy();
    expect(screen.queryByTitle('dir/from-a.md')).toBeNull();
    expect(screen.queryByTitle('dir/from-b.md')).toBeNull();
  });
});

describe('BacklinksPanel with many backlinks', () => {
  const sourceName = (i: number) => `s${String(i).padStart(4, '0')}`;
  const scroller = () => screen.getByTestId('backlinks-panel').parentElement!;
  const headers = () => screen.queryAllByTitle(/^dir\/s\d+\.md$/).map((button) => button.title);
  const scrollTo = (top: number) =>
    act(() => {
      scroller().scrollTop = top;
      scroller().dispatchEvent(new Event('scroll'));
    });

  async function renderLinks(backlinks: Backlink[]) {
    vi.mocked(getDocumentBacklinks).mockResolvedValue(backlinks);
    renderPanel('hub');
    await act(async () => {});
  }

  it('draws only the groups in view, and later ones as the panel scrolls', async () => {
    const backlinks: Backlink[] = [];
    for (let i = 0; i < 3000; i += 1) {
      backlinks.push(backlink(sourceName(i), 3));
      if (i % 2 === 0) backlinks.push(backlink(sourceName(i), 7));
    }
    await renderLinks(backlinks);
    expect(screen.getByText('3000 个来源 · 4500 条引用')).toBeTruthy();
    const first = headers();
    expect(first[0]).toBe('dir/s0000.md');
    expect(first.length).toBeGreaterThan(3);
    expect(first.length).toBeLessThan(30);
    expect(document.querySelectorAll('section').length).toBe(first.length);
    // The list is as tall as all its groups, so the scroll bar covers them all.
    expect(Number.parseFloat(screen.getByTestId('backlinks-panel').style.height)).toBeGreaterThan(3000 * (HEADER_HEIGHT + REFERENCE_HEIGHT));

    scrollTo(200_000);
    const later = headers();
    expect(later).not.toContain('dir/s0000.md');
    expect(later.length).toBeLessThan(30);
    const shown = later.map((path) => Number(/s(\d+)/.exec(path)![1]));
    expect(shown[0]).toBeGreaterThan(1000);
    // Consecutive groups, in the back end's order.
    expect(shown).toEqual(shown.map((_, k) => shown[0] + k));
    expect(headers()).toEqual(later);

    scrollTo(Number.parseFloat(screen.getByTestId('backlinks-panel').style.height));
    expect(headers().at(-1)).toBe('dir/s2999.md');

    const reference = screen.getByTitle('打开 dir/s2998.md:7');
    fireEvent.click(reference);
    fireEvent.click(screen.getByTitle('dir/s2999.md'));
    expect(openDocument.mock.calls).toEqual([['dir/s2998.md'], ['dir/s2999.md']]);
  });

  it('draws a part of one source holding thousands of references, from its header on', async () => {
    const backlinks = [backlink('s0000', 1)];
    for (let line = 1; line <= 4000; line += 1) backlinks.push(backlink('s0001', line, `context ${line}`));
    backlinks.push(backlink('s0001', 4000, 'context 4000 again'), backlink('s0002', 5));
    await renderLinks(backlinks);
    expect(screen.getByText('3 个来源 · 4003 条引用')).toBeTruthy();
    expect(document.querySelectorAll('button').length).toBeLessThan(40);

    scrollTo(100_000);
    const section = () => screen.getByTitle('dir/s0001.md').closest('section')!;
    const buttons = [...section().querySelectorAll('button')];
    expect(buttons.length).toBeLessThan(40);
    // The header, then the room of the references above the view, those in
    // view in order, and the room of those below.
    expect(buttons[0].title).toBe('dir/s0001.md');
    const lines = buttons.slice(1).map((button) => Number(/:(\d+)$/.exec(button.title)![1]));
    expect(lines[0]).toBeGreaterThan(1000);
    expect(lines).toEqual(lines.map((_, k) => lines[0] + k));
    const list = section().querySelector(':scope > div')!;
    const room = (element: Element | null) => Number.parseFloat((element as HTMLElement).style.height);
    expect(list.firstElementChild!.getAttribute('aria-hidden')).toBe('true');
    expect(list.lastElementChild!.getAttribute('aria-hidden')).toBe('true');
    expect(room(list.firstElementChild)).toBeGreaterThan(1000 * REFERENCE_HEIGHT);
    expect(room(list.lastElementChild)).toBeGreaterThan(2000 * REFERENCE_HEIGHT);
    expect(screen.queryByTitle('dir/s0000.md')).toBeNull();
    expect(screen.queryByTitle('dir/s0002.md')).toBeNull();

    fireEvent.click(buttons[5]);
    expect(openDocument).toHaveBeenCalledWith('dir/s0001.md');

    // At the end, the group's last references (two on one line, both kept) close it.
    scrollTo(Number.parseFloat(screen.getByTestId('backlinks-panel').style.height));
    const last = [...section().querySelectorAll(':scope > div > button')].slice(-2).map((button) => button.textContent);
    expect(last).toEqual(['context 4000第 4000 行', 'context 4000 again第 4000 行']);
    expect(section().querySelector(':scope > div')!.lastElementChild!.tagName).toBe('BUTTON');
    expect(screen.getByTitle('dir/s0002.md')).toBeTruthy();
  });

  it('keeps a focused reference drawn while the view scrolls away from it', async () => {
    const backlinks: Backlink[] = [];
    for (let i = 0; i < 1000; i += 1) backlinks.push(backlink(sourceName(i), 2));
    await renderLinks(backlinks);
    const reference = screen.getByTitle('打开 dir/s0003.md:2');
    act(() => reference.focus());
    scrollTo(40_000);
    expect(document.activeElement).toBe(reference);
    expect(headers()).toContain('dir/s0003.md');
  });
});
