// The file tree as the flat list of rows it shows. A folder of many thousand
// notes is drawn a screenful at a time, so the tree's expansion lives here,
// keyed by path, rather than in one component per row.
import type { FileNode } from '../ipc/types';

/** One shown row: the node, its depth (0 at the top) and, for a directory, whether it is open. */
export interface FileTreeRow {
  node: FileNode;
  depth: number;
  expanded: boolean;
  /** 1-based place among its siblings and their number, for assistive technology. */
  position: number;
  siblings: number;
}

/**
 * Expansion that differs from the default, by directory path: a directory at
 * depth 0 starts open and every deeper one starts closed, so only the rows a
 * click has changed are stored.
 */
export type ExpansionOverrides = ReadonlyMap<string, boolean>;

export const NO_OVERRIDES: ExpansionOverrides = new Map();

export function isExpanded(overrides: ExpansionOverrides, path: string, depth: number): boolean {
  return overrides.get(path) ?? depth === 0;
}

/** The shown rows in order: every node whose ancestors are all open and have children. */
export function flattenTree(files: readonly FileNode[], overrides: ExpansionOverrides): FileTreeRow[] {
  const rows: FileTreeRow[] = [];
  // An explicit stack rather than recursion: paths may nest deeper than the call stack allows.
  const stack: Array<{ nodes: readonly FileNode[]; next: number; depth: number }> = [{ nodes: files, next: 0, depth: 0 }];
  while (stack.length > 0) {
    const level = stack[stack.length - 1];
    if (level.next >= level.nodes.length) {
      stack.pop();
      continue;
    }
    const position = level.next;
    const node = level.nodes[position];
    level.next += 1;
    const directory = node.kind === 'directory';
    const expanded = directory && isExpanded(overrides, node.relativePath, level.depth);
    rows.push({ node, depth: level.depth, expanded, position: position + 1, siblings: level.nodes.length });
    if (expanded && node.children.length > 0) stack.push({ nodes: node.children, next: 0, depth: level.depth + 1 });
  }
  return rows;
}

function isInside(path: string, directory: string): boolean {
  return path.startsWith(directory) && path.charAt(directory.length) === '/';
}

/**
 * The overrides after a click on a directory row. Closing a directory forgets
 * the expansion of every directory inside it, so opening it again shows them
 * closed.
 */
export function toggleExpansion(overrides: ExpansionOverrides, path: string, depth: number): ExpansionOverrides {
  const next = new Map(overrides);
  const open = !isExpanded(overrides, path, depth);
  if (!open) {
    for (const key of overrides.keys()) if (isInside(key, path)) next.delete(key);
  }
  if (open === (depth === 0)) next.delete(path);
  else next.set(path, open);
  return next;
}

/**
 * The overrides that still apply to a new tree: those of directories found
 * again at the same path. The others are dropped, so a directory that leaves
 * and later comes back starts from its default again.
 */
export function keepFoundDirectories(overrides: ExpansionOverrides, files: readonly FileNode[]): ExpansionOverrides {
  if (overrides.size === 0) return overrides;
  const directories = new Set<string>();
  const stack: FileNode[] = [];
  const visit = (nodes: readonly FileNode[]) => {
    for (const node of nodes) if (node.kind === 'directory') stack.push(node);
  };
  visit(files);
  while (stack.length > 0) {
    const directory = stack.pop()!;
    directories.add(directory.relativePath);
    visit(directory.children);
  }
  const kept = new Map([...overrides].filter(([path]) => directories.has(path)));
  return kept.size === overrides.size ? overrides : kept;
}

export const ROW_HEIGHT = 28;
/** The gap between top-level rows (0.125rem) and the padding above and below the list (0.25rem). */
export const TOP_LEVEL_GAP = 2;
export const LIST_PADDING = 4;

/** A row's height with the gap above it: top-level rows after the first keep their distance. */
export function rowExtent(rows: readonly FileTreeRow[], index: number): number {
  return ROW_HEIGHT + (index > 0 && rows[index].depth === 0 ? TOP_LEVEL_GAP : 0);
}
