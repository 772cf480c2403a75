import { defaultRangeExtractor, useVirtualizer, type Range } from '@tanstack/react-virtual';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent } from 'react';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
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

export interface FileTreeProps {
  files: FileNode[];
}

/** Rows drawn beyond each edge of the view, so that scrolling and Tab meet a row already there. */
const OVERSCAN = 8;

/** The nearest ancestor that scrolls: the column body the tree sits in. */
function scrollParentOf(element: HTMLElement | null): HTMLElement | null {
  for (let parent = element?.parentElement ?? null; parent; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === 'auto' || overflowY === 'scroll') return parent;
  }
  return element?.parentElement ?? null;
}

/** The rows in view plus the focused one, wherever it is, so that keyboard focus survives scrolling. */
function withRow(range: Range, index: number): number[] {
  const indexes = defaultRangeExtractor(range);
  if (index < 0 || index >= range.count || indexes.includes(index)) return indexes;
  return [...indexes, index].sort((left, right) => left - right);
}

/**
 * The workspace's files as one tree list. Only the rows in view (and a few
 * around them) are in the page: a folder may hold many thousand notes.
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

  const activePath = useWorkspaceStore((state) => state.activeDocument?.relativePath ?? null);
  const [focusedPath, setFocusedPath] = useState<string | null>(null);
  const focusedIndex = useMemo(
    () => (focusedPath === null ? -1 : rows.findIndex((row) => row.node.relativePath === focusedPath)),
    [rows, focusedPath],
  );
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
    rangeExtractor: (range) => withRow(range, focusedIndex),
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

  // A document opened from anywhere (the tree, a link, the backlinks, the
  // graph) brings its row into view when its folders are open.
  useEffect(() => {
    if (activePath === null) return;
    const index = rowsRef.current.findIndex((row) => row.node.relativePath === activePath);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: 'auto' });
  }, [activePath, virtualizer]);

  const toggle = useCallback((path: string, depth: number) => {
    setExpansion((current) => ({ files: current.files, overrides: toggleExpansion(current.overrides, path, depth) }));
  }, []);

  const trackFocus = (event: FocusEvent<HTMLUListElement>) => {
    setFocusedPath((event.target as HTMLElement).dataset.path ?? null);
  };
  const forgetFocus = (event: FocusEvent<HTMLUListElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocusedPath(null);
  };

  return (
    <ul
      ref={listRef}
      role="tree"
      className="relative"
      style={{ height: virtualizer.getTotalSize() }}
      data-testid="file-tree"
      onFocus={trackFocus}
      onBlur={forgetFocus}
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
