import { defaultRangeExtractor, useVirtualizer, type VirtualItem } from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type FocusEvent } from 'react';

import type { BacklinkGroup } from '../markdown/backlinks';
import { BacklinkGroupSection, type GroupPart } from './BacklinkGroupSection';
import { flattenBacklinkGroups, GROUP_BORDER, GROUP_GAP, rowChrome, rowsToDraw, type BacklinkRows } from './backlinkRows';
import { scrollParentOf } from './scrollParent';

export interface BacklinkListProps {
  groups: readonly BacklinkGroup[];
  /** The number of backlinks, for the counts line. */
  total: number;
  onOpen: (relativePath: string) => void;
}

/** Rows drawn beyond each edge of the view, so that scrolling and Tab meet a row already there. */
const OVERSCAN = 6;
/** The list's padding (0.5rem) and the counts line's height before it is measured. */
const PADDING = 8;
const SUMMARY_HEIGHT = 15;

/**
 * The counts line and the groups. A note may be linked from thousands of
 * places: only the rows in view (and a few around them) are in the page, each
 * group drawn as a section holding its header, the references drawn and the
 * room of those that are not.
 */
export function BacklinkList({ groups, total, onOpen }: BacklinkListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const summaryRef = useRef<HTMLParagraphElement>(null);
  const scrollRef = useRef<HTMLElement | null>(null);
  const rows = useMemo(() => flattenBacklinkGroups(groups), [groups]);
  const [scrollMargin, setScrollMargin] = useState(0);
  const [summaryHeight, setSummaryHeight] = useState(SUMMARY_HEIGHT);
  // The row holding focus stays drawn while the view scrolls away from it.
  const [focused, setFocused] = useState(-1);
  // The last row in view or just below it: a group's last reference further
  // down is not drawn.
  const drawnUpTo = useRef(-1);

  const estimateSize = useCallback((index: number) => rows.estimates[index], [rows]);
  const virtualizer = useVirtualizer({
    count: rows.rows.length,
    getScrollElement: () => (scrollRef.current ??= scrollParentOf(listRef.current)),
    estimateSize,
    // Rows are measured by place: a list is drawn for one answer only, the
    // panel showing its loading state between two.
    overscan: OVERSCAN,
    paddingStart: PADDING + summaryHeight,
    paddingEnd: PADDING,
    scrollMargin,
    initialRect: { width: 0, height: typeof window === 'undefined' ? 0 : window.innerHeight },
    rangeExtractor: (range) => {
      const inView = defaultRangeExtractor(range);
      drawnUpTo.current = inView.length > 0 ? inView[inView.length - 1] : -1;
      return rowsToDraw(rows, inView, focused);
    },
    // A button is measured by the resize observer, which reports every row
    // drawn in one go, so the list's measurements are rebuilt once a frame
    // rather than once a row. When a row is drawn it keeps the room it has
    // (its estimate, or its earlier size); the row also takes the group's
    // border and gap around its button.
    measureElement: (element, entry, instance) => {
      const index = instance.indexFromElement(element);
      const box = entry?.borderBoxSize?.[0];
      if (!box) return instance.itemSizeCache.get(index) ?? rows.estimates[index];
      return box.blockSize + rowChrome(rows, index);
    },
    // As in the file tree: updates after a scroll render as ordinary ones.
    useFlushSync: false,
  });

  // Where the list starts in the side panel's body, and how tall the counts
  // line above the first group is.
  useLayoutEffect(() => {
    const list = listRef.current;
    const summary = summaryRef.current;
    const scroller = scrollRef.current ?? scrollParentOf(list);
    if (!list || !summary || !scroller) return;
    const offset = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    setScrollMargin(Math.max(0, Math.round(offset)));
    setSummaryHeight(summary.getBoundingClientRect().height);
  }, []);

  const trackFocus = (event: FocusEvent<HTMLDivElement>) => {
    const index = Number((event.target as HTMLElement).dataset.index);
    if (Number.isInteger(index)) setFocused(index);
  };

  const sections = groupDrawnRows(virtualizer.getVirtualItems(), rows, drawnUpTo.current, focused);
  return (
    <div
      ref={listRef}
      className="space-y-2 p-2"
      style={{ position: 'relative', height: virtualizer.getTotalSize() }}
      data-testid="backlinks-panel"
      onFocus={trackFocus}
    >
      <p ref={summaryRef} className="px-1 text-[10px] text-muted">
        {groups.length} 个来源 · {total} 条引用
      </p>
      {sections.map(({ header, parts }) => {
        const { group } = rows.rows[header.index];
        return (
          <BacklinkGroupSection
            key={group.documentId}
            group={group}
            headerIndex={header.index}
            top={header.start - scrollMargin + GROUP_GAP}
            parts={parts}
            measure={virtualizer.measureElement}
            onOpen={onOpen}
          />
        );
      })}
    </div>
  );
}

interface DrawnSection {
  header: VirtualItem;
  parts: GroupPart[];
}

/**
 * The drawn rows by group. Each group starts with its header; between two
 * drawn references of a group that are not neighbours, and after the last
 * one drawn when the group's last reference is out of view, lies the room of
 * those left out.
 */
function groupDrawnRows(items: readonly VirtualItem[], rows: BacklinkRows, drawnUpTo: number, focused: number): DrawnSection[] {
  const sections: DrawnSection[] = [];
  let current: DrawnSection | null = null;
  let previous: VirtualItem | null = null;
  for (const item of items) {
    const row = rows.rows[item.index];
    if (row.reference === null) {
      current = { header: item, parts: [] };
      sections.push(current);
      previous = item;
      continue;
    }
    if (current === null || previous === null) continue;
    const last = item.index === rows.lastIndex[row.groupIndex];
    if (last && item.index > drawnUpTo && item.index !== focused) {
      // In the range only for where its group ends.
      const room = item.end - GROUP_BORDER - previous.end;
      if (room > 0) current.parts.push({ kind: 'skipped', height: room, after: previous.index });
      continue;
    }
    if (item.index > previous.index + 1) {
      current.parts.push({ kind: 'skipped', height: item.start - previous.end, after: previous.index });
    }
    current.parts.push({ kind: 'reference', index: item.index, reference: row.reference, position: row.position });
    previous = item;
  }
  return sections;
}
