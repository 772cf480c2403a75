import { ChevronRight, FileText, Folder, FolderOpen } from 'lucide-react';
import { memo, useState } from 'react';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';

export interface FileTreeNodeProps {
  node: FileNode;
  depth: number;
}

const INDENT_PER_DEPTH = 12;
const BASE_INDENT = 6;

// Memoised: a workspace can hold thousands of rows, and a row only needs to
// render again when its own node, its expansion or its highlight changes.
export const FileTreeNode = memo(function FileTreeNode({ node, depth }: FileTreeNodeProps) {
  const isDirectory = node.kind === 'directory';
  const [expanded, setExpanded] = useState(depth === 0);
  const active = useWorkspaceStore((state) => state.activeDocument?.relativePath === node.relativePath);
  const showChildren = isDirectory && expanded && node.children.length > 0;

  const handleClick = () => {
    if (isDirectory) setExpanded((value) => !value);
    else void useWorkspaceStore.getState().openDocument(node.relativePath);
  };

  return (
    <li>
      <button
        type="button"
        title={node.relativePath}
        data-testid="file-tree-row"
        data-path={node.relativePath}
        className={`flex h-7 w-full items-center gap-1.5 rounded px-1.5 text-left text-xs transition ${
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
      {showChildren && (
        <ul>
          {node.children.map((child) => (
            <FileTreeNode key={child.relativePath} node={child} depth={depth + 1} />
          ))}
        </ul>
      )}
    </li>
  );
});
