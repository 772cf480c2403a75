// The file tree's keys, over the flat list of shown rows: the arrows walk the
// rows and open or close folders, Home and End jump to either end. Worked out
// on the row list rather than the page, because a long tree keeps only the
// rows in view in the page.
import type { FileTreeRow } from './fileTreeRows';

/** Move focus to the row at `index`, or open or close the directory row at `index`. */
export type TreeKeyAction = { kind: 'focus'; index: number } | { kind: 'toggle'; index: number };

const focus = (index: number): TreeKeyAction => ({ kind: 'focus', index });
const toggle = (index: number): TreeKeyAction => ({ kind: 'toggle', index });

/** The row of the directory holding the row at `index`, or `index` itself for a top-level row. */
function parentIndex(rows: readonly FileTreeRow[], index: number): number {
  const depth = rows[index].depth;
  for (let candidate = index - 1; candidate >= 0; candidate -= 1) {
    if (rows[candidate].depth < depth) return candidate;
  }
  return index;
}

/** On an open directory, its first child; on a closed one, opening it; on a file, staying put. */
function actionRight(rows: readonly FileTreeRow[], index: number): TreeKeyAction {
  const row = rows[index];
  if (row.node.kind !== 'directory') return focus(index);
  if (!row.expanded) return toggle(index);
  const next = rows[index + 1];
  return next !== undefined && next.depth === row.depth + 1 ? focus(index + 1) : focus(index);
}

/** On an open directory, closing it; on anything else, its parent directory. */
function actionLeft(rows: readonly FileTreeRow[], index: number): TreeKeyAction {
  return rows[index].expanded ? toggle(index) : focus(parentIndex(rows, index));
}

/**
 * What `key` does on the row at `index`, or null for a key the tree leaves to
 * the page (Enter and Space reach the row's button, which opens or toggles).
 * A move past either end keeps focus where it is; the key is still the tree's.
 */
export function treeKeyAction(rows: readonly FileTreeRow[], index: number, key: string): TreeKeyAction | null {
  if (index < 0 || index >= rows.length) return null;
  const last = rows.length - 1;
  switch (key) {
    case 'ArrowDown':
      return focus(Math.min(index + 1, last));
    case 'ArrowUp':
      return focus(Math.max(index - 1, 0));
    case 'Home':
      return focus(0);
    case 'End':
      return focus(last);
    case 'ArrowRight':
      return actionRight(rows, index);
    case 'ArrowLeft':
      return actionLeft(rows, index);
    default:
      return null;
  }
}

/** The directories holding `path`, innermost first: "a/b/c.md" gives "a/b", then "a". */
function ancestorsOf(path: string): string[] {
  const ancestors: string[] = [];
  for (let end = path.lastIndexOf('/'); end > 0; end = path.lastIndexOf('/', end - 1)) {
    ancestors.push(path.slice(0, end));
  }
  return ancestors;
}

/**
 * The one row Tab stops at: the row last focused, else the open document's;
 * when that row is hidden inside a closed folder, the nearest shown folder
 * around it; otherwise the first row. -1 for an empty tree.
 */
export function tabStopIndex(indexByPath: ReadonlyMap<string, number>, preferred: string | null): number {
  if (indexByPath.size === 0) return -1;
  if (preferred === null) return 0;
  for (const path of [preferred, ...ancestorsOf(preferred)]) {
    const index = indexByPath.get(path);
    if (index !== undefined) return index;
  }
  return 0;
}
