import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { FileTree } from './FileTree';
import { fakeScrollerLayout } from './fakeScrollerLayout';
import { directory, file } from './fileTreeFixtures';


const TREE = [
  directory('docs', [directory('docs/deep', [file('docs/deep/inner.md')]), file('docs/guide.md')]),
  file('readme.md'),
];

// The column body the tree scrolls in is ten rows high.
const VIEW_HEIGHT = 280;
fakeScrollerLayout(VIEW_HEIGHT, { scrollTo: true });

function renderTree(files: FileNode[]) {
  const tree = (nodes: FileNode[]) => (
    <div data-scroller="true" style={{ overflow: 'auto', height: VIEW_HEIGHT }}>
      <FileTree files={nodes} />
    </div>
  );
  const result = render(tree(files));
  return { ...result, rerenderTree: (nodes: FileNode[]) => result.rerender(tree(nodes)) };
}

const scroller = () => screen.getByTestId('file-tree').parentElement!;

const visiblePaths = () => screen.getAllByTestId('file-tree-row').map((row) => row.dataset.path);
const row = (path: string) => screen.getAllByTestId('file-tree-row').find((button) => button.dataset.path === path)!;

const tabStops = () => screen.getAllByTestId('file-tree-row').filter((button) => button.tabIndex === 0).map((button) => button.dataset.path);
const focusedPath = () => (document.activeElement as HTMLElement | null)?.dataset.path;
/** Presses a key on the focused row; false when the tree took it (its default prevented). */
const press = (key: string, modifiers: Partial<KeyboardEventInit> = {}) => {
  let result = true;
  act(() => {
    result = fireEvent.keyDown(document.activeElement!, { key, ...modifiers });
  });
  return result;
};

const openDocument = vi.fn(async () => true);

beforeEach(() => {
  openDocument.mockClear();
  useWorkspaceStore.setState({ activeDocument: null, openDocument });
});
afterEach(cleanup);

describe('FileTree', () => {
  it('expands top-level folders and collapses deeper ones at first', () => {
    renderTree(TREE);
    expect(visiblePaths()).toEqual(['docs', 'docs/deep', 'docs/guide.md', 'readme.md']);
    expect(row('docs').style.paddingLeft).toBe('6px');
    expect(row('docs/deep').style.paddingLeft).toBe('18px');
    expect(row('docs/deep').title).toBe('docs/deep');
  });

  it('toggles folders on click and forgets inner expansion when the outer folder collapses', () => {
    renderTree(TREE);
    fireEvent.click(row('docs/deep'));
    expect(visiblePaths()).toContain('docs/deep/inner.md');
    expect(row('docs/deep/inner.md').style.paddingLeft).toBe('30px');
    fireEvent.click(row('docs'));
    expect(visiblePaths()).toEqual(['docs', 'readme.md']);
    fireEvent.click(row('docs'));
    expect(visiblePaths()).toEqual(['docs', 'docs/deep', 'docs/guide.md', 'readme.md']);
  });

  it('opens a file on click, again for the active one, and highlights the active row', () => {
    useWorkspaceStore.setState({
      activeDocument: { documentId: 'r', relativePath: 'readme.md', name: 'readme.md', content: '', size: 0, modifiedAt: 0 },
    });
    renderTree(TREE);
    fireEvent.click(row('docs/guide.md'));
    fireEvent.click(row('readme.md'));
    expect(openDocument.mock.calls).toEqual([['docs/guide.md'], ['readme.md']]);
    expect(row('readme.md').className).toContain('bg-primary/15 text-primary');
    expect(row('docs/guide.md').className).toContain('text-foreground hover:bg-surface');
  });

  it('keeps the expansion of rows found again in a new tree', () => {
    const { rerenderTree } = renderTree(TREE);
    fireEvent.click(row('docs/deep'));
    rerenderTree([...TREE.map((node) => ({ ...node })), file('zz.md')]);
    expect(visiblePaths()).toContain('docs/deep/inner.md');
  });

  it("tells assistive technology the tree, each row's level, expansion and selection", () => {
    useWorkspaceStore.setState({
      activeDocument: { documentId: 'r', relativePath: 'readme.md', name: 'readme.md', content: '', size: 0, modifiedAt: 0 },
    });
    renderTree(TREE);
    expect(screen.getByRole('tree')).toBe(screen.getByTestId('file-tree'));
    const items = screen.getAllByRole('treeitem');
    expect(items.map((item) => [item.getAttribute('aria-level'), item.getAttribute('aria-expanded'), item.getAttribute('aria-selected')])).toEqual([
      ['1', 'true', null],
      ['2', 'false', null],
      ['2', null, 'false'],
      ['1', null, 'true'],
    ]);
    fireEvent.click(row('docs'));
    expect(screen.getAllByRole('treeitem')[0].getAttribute('aria-expanded')).toBe('false');
  });
});

describe('FileTree keys', () => {
  it('puts the one tab stop on the first row, or on the open document', () => {
    renderTree(TREE);
    expect(tabStops()).toEqual(['docs']);
    cleanup();
    useWorkspaceStore.setState({
      activeDocument: { documentId: 'g', relativePath: 'docs/guide.md', name: 'guide.md', content: '', size: 0, modifiedAt: 0 },
    });
    renderTree(TREE);
    expect(tabStops()).toEqual(['docs/guide.md']);
  });

  it('walks the tree with the arrows, Home and End, opening and closing folders', () => {
    renderTree(TREE);
    act(() => row('docs').focus());
    const steps: Array<[string, string, string[]]> = [
      ['ArrowDown', 'docs/deep', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['ArrowRight', 'docs/deep', ['docs', 'docs/deep', 'docs/deep/inner.md', 'docs/guide.md', 'readme.md']],
      ['ArrowRight', 'docs/deep/inner.md', ['docs', 'docs/deep', 'docs/deep/inner.md', 'docs/guide.md', 'readme.md']],
      ['ArrowRight', 'docs/deep/inner.md', ['docs', 'docs/deep', 'docs/deep/inner.md', 'docs/guide.md', 'readme.md']],
      ['ArrowLeft', 'docs/deep', ['docs', 'docs/deep', 'docs/deep/inner.md', 'docs/guide.md', 'readme.md']],
      ['ArrowLeft', 'docs/deep', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['End', 'readme.md', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['ArrowDown', 'readme.md', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['ArrowUp', 'docs/guide.md', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['ArrowLeft', 'docs', ['docs', 'docs/deep', 'docs/guide.md', 'readme.md']],
      ['ArrowLeft', 'docs', ['docs', 'readme.md']],
      ['ArrowDown', 'readme.md', ['docs', 'readme.md']],
      ['Home', 'docs', ['docs', 'readme.md']],
    ];
    for (const [key, focused, shown] of steps) {
      expect(press(key), key).toBe(false);
      expect([key, focusedPath(), visiblePaths()]).toEqual([key, focused, shown]);
      expect(tabStops()).toEqual([focused]);
    }
    expect(screen.getAllByRole('treeitem')[0].getAttribute('aria-expanded')).toBe('false');
    expect(openDocument).not.toHaveBeenCalled();
  });

  it('leaves Enter, Tab and keys with a modifier to the page', () => {
    renderTree(TREE);
    act(() => row('docs').focus());
    expect(press('Enter')).toBe(true);
    expect(press('Tab')).toBe(true);
    expect(press('ArrowDown', { altKey: true })).toBe(true);
    expect(press('End', { ctrlKey: true })).toBe(true);
    expect(focusedPath()).toBe('docs');
  });

  it('moves the tab stop to the folder closed over the focused row', () => {
    renderTree(TREE);
    fireEvent.click(row('docs/deep'));
    act(() => row('docs/deep/inner.md').focus());
    act(() => row('docs/deep/inner.md').blur());
    fireEvent.click(row('docs'));
    expect(tabStops()).toEqual(['docs']);
  });
});

describe('FileTree with a folder of thousands of files', () => {
  const COUNT = 5000;
  const BIG = [directory('notes', Array.from({ length: COUNT }, (_, i) => file(`notes/n${String(i).padStart(4, '0')}.md`)))];
  const last = `notes/n${COUNT - 1}.md`;

  const scrollTo = (top: number) =>
    act(() => {
      scroller().scrollTop = top;
      fireEvent.scroll(scroller());
    });

  it('puts only the rows in view and a few around them in the page, and reaches the last one by scrolling', () => {
    renderTree(BIG);
    expect(visiblePaths().length).toBeLessThan(40);
    expect(visiblePaths()[0]).toBe('notes');
    expect(screen.getByTestId('file-tree').style.height).toBe(`${4 + 28 * (COUNT + 1) + 4}px`);
    scrollTo(28 * COUNT);
    expect(visiblePaths()).toContain(last);
    expect(visiblePaths().length).toBeLessThan(40);
    fireEvent.click(row(last));
    expect(openDocument).toHaveBeenCalledWith(last);
    expect(row(last).parentElement!.style.transform).toBe(`translateY(${4 + 28 * COUNT}px)`);
  });

  it('keeps the focused row in the page while the view scrolls away from it, as the tab stop once left', () => {
    renderTree(BIG);
    act(() => row('notes/n0003.md').focus());
    scrollTo(28 * 3000);
    expect(document.activeElement).toBe(row('notes/n0003.md'));
    expect(visiblePaths()).toContain('notes/n3000.md');
    act(() => row('notes/n0003.md').blur());
    scrollTo(28 * 3001);
    // Tab must find it again: the row stays, alone outside the view.
    expect(row('notes/n0003.md').tabIndex).toBe(0);
    act(() => row('notes/n3001.md').focus());
    expect(visiblePaths()).not.toContain('notes/n0003.md');
    expect(tabStops()).toEqual(['notes/n3001.md']);
  });

  it('moves focus to the last row with End and back with Home, scrolling each into view', () => {
    renderTree(BIG);
    act(() => row('notes').focus());
    press('End');
    expect(focusedPath()).toBe(last);
    expect(scroller().scrollTop).toBe(4 + 28 * (COUNT + 1) + 4 - VIEW_HEIGHT);
    expect(tabStops()).toEqual([last]);
    press('ArrowUp');
    expect(focusedPath()).toBe(`notes/n${COUNT - 2}.md`);
    press('Home');
    expect(focusedPath()).toBe('notes');
    expect(scroller().scrollTop).toBe(0);
    expect(visiblePaths()).not.toContain(last);
  });

  it('scrolls the row of a document opened elsewhere into view', async () => {
    renderTree(BIG);
    act(() =>
      useWorkspaceStore.setState({
        activeDocument: { documentId: 'x', relativePath: 'notes/n4000.md', name: 'n4000.md', content: '', size: 0, modifiedAt: 0 },
      }),
    );
    await waitFor(() => expect(scroller().scrollTop).toBeGreaterThan(28 * 3900));
    expect(row('notes/n4000.md').className).toContain('bg-primary/15');
  });

  it('shows a folder opened after scrolling from its top, another folder or the same one again', () => {
    const OTHER = [directory('other', Array.from({ length: COUNT }, (_, i) => file(`other/o${String(i).padStart(4, '0')}.md`)))];
    const sameAgain = () => BIG.map((node) => ({ ...node }));
    for (const [name, next] of [
      ['another folder', () => OTHER],
      ['the same folder again', sameAgain],
    ] as const) {
      const { rerenderTree } = renderTree(BIG);
      scrollTo(28 * 3000);
      expect(visiblePaths(), name).toContain('notes/n3000.md');
      const files = next();
      rerenderTree(files);
      expect([name, scroller().scrollTop, visiblePaths()[0]]).toEqual([name, 0, files[0].relativePath]);
      cleanup();
    }
  });

  it('leaves the view where it is for a document whose folder is closed', () => {
    renderTree(BIG);
    fireEvent.click(row('notes'));
    act(() =>
      useWorkspaceStore.setState({
        activeDocument: { documentId: 'x', relativePath: 'notes/n4000.md', name: 'n4000.md', content: '', size: 0, modifiedAt: 0 },
      }),
    );
    expect(scroller().scrollTop).toBe(0);
    expect(visiblePaths()).toEqual(['notes']);
  });
});
