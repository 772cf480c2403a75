import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
} from 'react';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { tabStopIndex, treeKeyAction } from './fileTreeKeys';
import { FileTreeNode } from './FileTreeNode';
import {
  flattenTree,
  keepFoundDirectories,
  LIST_PADDING,
  NO_OVERRIDES,
  rowExtent,
  toggleExpansion,
  type ExpansionOverrides,
} from './fileTreeRows';
import { scrollParentOf } from './scrollParent';

export interface FileTreeProps {
  files: FileNode[];
}

/** Rows drawn beyond each edge of the view, so that scrolling and Tab meet a row already there. */
const OVERSCAN = 8;

/**
 * The rows in view plus the tree's tab stop, wherever it is: Tab has a row to
 * land on, and a focused row keeps its focus while the view scrolls away.
 */
function withRow(range: Range, index: number): number[] {
  const indexes = defaultRangeExtractor(range);
  if (index < 0 || index >= range.count || indexes.includes(index)) return indexes;
  return [...indexes, index].sort((left, right) => left - right);
}

/** The row's button in the page, if its row is drawn. */
function rowButton(list: HTMLUListElement | null, path: string): HTMLElement | null {
  for (const button of list?.querySelectorAll<HTMLElement>('[data-testid="file-tree-row"]') ?? []) {
    if (button.dataset.path === path) return button;
  }
  return null;
}

/**
 * The workspace's files as one tree list. Only the rows in view (and a few
 * around them) are in the page: a folder may hold many thousand notes.
 *
 * The tree is one stop for Tab: one row is reachable by Tab, and the arrows,
 * Home and End move between the rows from there.
 */
export function FileTree({ files }: FileTreeProps) {
  const listRef = useRef<HTMLUListElement>(null);
  const scrollRef = useRef<HTMLElement | null>(null);
  const [expansion, setExpansion] = useState<{ files: FileNode[]; overrides: ExpansionOverrides }>({
    files,
    overrides: NO_OVERRIDES,
  });
  let overrides = expansion.overrides;
  if (expansion.files !== files) {
    // A new tree keeps the expansion of the directories found again.
    overrides = keepFoundDirectories(expansion.overrides, files);
    setExpansion({ files, overrides });
  }
  const rows = useMemo(() => flattenTree(files, overrides), [files, overrides]);
  const rowsRef = useRef(rows);
  rowsRef.current = rows;

  const indexByPath = useMemo(() => new Map(rows.map((row, index) => [row.node.relativePath, index])), [rows]);

  const activePath = useWorkspaceStore((state) => state.activeDocument?.relativePath ?? null);
  // The row last focused: Tab comes back to it.
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  const tabStop = tabStopIndex(indexByPath, currentPath ?? activePath);
  // A row a key moved focus to before the row was drawn.
  const pendingFocus = useRef<string | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);

  const estimateSize = useCallback((index: number) => rowExtent(rows, index), [rows]);
  const getItemKey = useCallback((index: number) => rows[index].node.relativePath, [rows]);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => (scrollRef.current ??= scrollParentOf(listRef.current)),
    estimateSize,
    getItemKey,
    overscan: OVERSCAN,
    paddingStart: LIST_PADDING,
    paddingEnd: LIST_PADDING,
    scrollMargin,
    initialRect: { width: 0, height: typeof window === 'undefined' ? 0 : window.innerHeight },
    rangeExtractor: (range) => withRow(range, tabStop),
    // Updates after a scroll render as ordinary ones, ahead of the next frame;
    // a synchronous flush would also be asked for from inside React's own
    // layout pass, where it cannot happen.
    useFlushSync: false,
  });

  // Where the list starts inside its scroll container, should anything stand above it.
  useLayoutEffect(() => {
    const list = listRef.current;
    const scroller = scrollRef.current ?? scrollParentOf(list);
    if (!list || !scroller) return;
    const offset = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    setScrollMargin(Math.max(0, Math.round(offset)));
  }, []);

  // A folder opened, even the same one again, shows its tree from the top:
  // the column stays in the page across folders and would keep the last
  // tree's offset, far down a tree that may not even be that long.
  useLayoutEffect(() => {
    virtualizer.scrollToOffset(0);
  }, [files, virtualizer]);

  useLayoutEffect(() => {
    const path = pendingFocus.current;
    if (path === null) return;
    const button = rowButton(listRef.current, path);
    if (!button) return;
    pendingFocus.current = null;
    button.focus({ preventScroll: true });
  });

  // A document opened from anywhere (the tree, a link, the backlinks, the
  // graph) brings its row into view when its folders are open, and becomes
  // the row Tab enters the tree at, unless focus is in the tree already.
  useEffect(() => {
    if (activePath === null) return;
    if (!listRef.current?.contains(document.activeElement)) setCurrentPath(activePath);
    const index = rowsRef.current.findIndex((row) => row.node.relativePath === activePath);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: 'auto' });
  }, [activePath, virtualizer]);

  const toggle = useCallback((path: string, depth: number) => {
    setExpansion((current) => ({ files: current.files, overrides: toggleExpansion(current.overrides, path, depth) }));
  }, []);

  const trackFocus = (event: FocusEvent<HTMLUListElement>) => {
    const path = (event.target as HTMLElement).dataset.path;
    if (path !== undefined) setCurrentPath(path);
  };

  const moveFocus = (index: number) => {
    const path = rows[index].node.relativePath;
    // At either end the list's own padding comes into view as well.
    if (index === 0) virtualizer.scrollToOffset(0);
    else if (index === rows.length - 1) virtualizer.scrollToEnd();
    else virtualizer.scrollToIndex(index, { align: 'auto' });
    const button = rowButton(listRef.current, path);
    if (button) {
      button.focus({ preventScroll: true });
      return;
    }
    // The row is drawn once it is the tab stop; the layout effect focuses it then.
    pendingFocus.current = path;
    setCurrentPath(path);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const path = (event.target as HTMLElement).dataset.path;
    const index = path === undefined ? -1 : (indexByPath.get(path) ?? -1);
    const action = treeKeyAction(rows, index, event.key);
    if (action === null) return;
    // The arrows, Home and End would otherwise also scroll the column.
    event.preventDefault();
    const row = rows[action.index];
    if (action.kind === 'toggle') toggle(row.node.relativePath, row.depth);
    else moveFocus(action.index);
  };

  return (
    <ul
      ref={listRef}
      role="tree"
      className="relative"
      style={{ height: virtualizer.getTotalSize() }}
      data-testid="file-tree"
      onFocus={trackFocus}
      onKeyDown={handleKeyDown}
    >
      {virtualizer.getVirtualItems().map((item) => {
        const row = rows[item.index];
        return (
          <FileTreeNode
            key={item.key}
            node={row.node}
            depth={row.depth}
            expanded={row.expanded}
            active={row.node.relativePath === activePath}
            tabbable={item.index === tabStop}
            position={row.position}
            siblings={row.siblings}
            start={item.start - scrollMargin}
            extent={item.size}
            onToggle={toggle}
          />
        );
      })}
    </ul>
  );
}
