import { ChevronRight, FileText, Folder, FolderOpen } from 'lucide-react';
import { memo } from 'react';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';

export interface FileTreeNodeProps {
  node: FileNode;
  depth: number;
  /** Whether a directory row is open; ignored for file rows. */
  expanded: boolean;
  active: boolean;
  /** Whether Tab stops at this row: true for one row of the tree. */
  tabbable: boolean;
  position: number;
  siblings: number;
  /** Where the row starts in the list and the room it takes, its gap above included. */
  start: number;
  extent: number;
  onToggle: (path: string, depth: number) => void;
}

const INDENT_PER_DEPTH = 12;
const BASE_INDENT = 6;
const ROW_HEIGHT = 28;

// Memoised: scrolling moves the window of rows, and a row only needs to render
// again when its own node, place, expansion or highlight changes.
export const FileTreeNode = memo(function FileTreeNode({
  node,
  depth,
  expanded,
  active,
  tabbable,
  position,
  siblings,
  start,
  extent,
  onToggle,
}: FileTreeNodeProps) {
  const isDirectory = node.kind === 'directory';

  const handleClick = () => {
    if (isDirectory) onToggle(node.relativePath, depth);
    else void useWorkspaceStore.getState().openDocument(node.relativePath);
  };

  return (
    // The button is the tree item, as it is what takes focus; the list item
    // only places it.
    <li
      role="none"
      className="absolute inset-x-0 top-0"
      style={{ transform: `translateY(${start}px)`, height: extent, paddingTop: extent - ROW_HEIGHT }}
    >
      <button
        type="button"
        role="treeitem"
        aria-level={depth + 1}
        aria-posinset={position}
        aria-setsize={siblings}
        aria-expanded={isDirectory ? expanded : undefined}
        aria-selected={isDirectory ? undefined : active}
        tabIndex={tabbable ? 0 : -1}
        title={node.relativePath}
        data-testid="file-tree-row"
        data-path={node.relativePath}
        // The focus ring is drawn inside the row: outside it, it would run
        // under the column's scroll bar and into the rows around it.
        className={`flex h-7 w-full items-center gap-1.5 rounded px-1.5 text-left text-xs transition focus-visible:-outline-offset-2 ${
          active ? 'bg-primary/15 text-primary' : 'text-foreground hover:bg-surface'
        }`}
        style={{ paddingLeft: depth * INDENT_PER_DEPTH + BASE_INDENT }}
        onClick={handleClick}
      >
        {isDirectory ? (
          <ChevronRight size={13} className={`shrink-0 transition-transform${expanded ? ' rotate-90' : ''}`} />
        ) : (
          <span className="w-[13px] shrink-0" />
        )}
        {isDirectory ? (
          expanded ? (
            <FolderOpen size={14} className="shrink-0 text-amber-500" />
          ) : (
            <Folder size={14} className="shrink-0 text-amber-500" />
          )
        ) : (
          <FileText size={14} className="shrink-0 text-muted" />
        )}
        <span className="truncate">{node.name}</span>
      </button>
    </li>
  );
});
