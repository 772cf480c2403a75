import { describe, expect, it } from 'vitest';

import { directory, file } from './fileTreeFixtures';
import { tabStopIndex, treeKeyAction } from './fileTreeKeys';
import { flattenTree, NO_OVERRIDES, toggleExpansion, type ExpansionOverrides } from './fileTreeRows';

const TREE = [
  directory('docs', [directory('docs/deep', [directory('docs/deep/er', [file('docs/deep/er/x.md')]), file('docs/deep/inner.md')]), file('docs/guide.md')]),
  directory('docsy', [file('docsy/a.md')]),
  file('readme.md'),
];

const DEEP_OPEN = toggleExpansion(NO_OVERRIDES, 'docs/deep', 1);
const DOCS_CLOSED = toggleExpansion(NO_OVERRIDES, 'docs', 0);

/** The key's effect from the row of `path`, as "focus <path>" or "toggle <path>". */
function press(overrides: ExpansionOverrides, path: string, key: string): string | null {
  const rows = flattenTree(TREE, overrides);
  const action = treeKeyAction(
    rows,
    rows.findIndex((row) => row.node.relativePath === path),
    key,
  );
  return action && `${action.kind} ${rows[action.index].node.relativePath}`;
}

describe('treeKeyAction', () => {
  it.each([
    ['Down goes to the next shown row', NO_OVERRIDES, 'docs', 'ArrowDown', 'focus docs/deep'],
    ['Down skips the rows of a closed folder', NO_OVERRIDES, 'docs/deep', 'ArrowDown', 'focus docs/guide.md'],
    ['Down leaves an open folder at its last row', DEEP_OPEN, 'docs/deep/inner.md', 'ArrowDown', 'focus docs/guide.md'],
    ['Down on the last row stays', NO_OVERRIDES, 'readme.md', 'ArrowDown', 'focus readme.md'],
    ['Up goes to the row above, in another folder', NO_OVERRIDES, 'docsy', 'ArrowUp', 'focus docs/guide.md'],
    ['Up on the first row stays', NO_OVERRIDES, 'docs', 'ArrowUp', 'focus docs'],
    ['Home goes to the first row', NO_OVERRIDES, 'docsy/a.md', 'Home', 'focus docs'],
    ['End goes to the last shown row', NO_OVERRIDES, 'docs', 'End', 'focus readme.md'],
    ['End ignores the rows of a closed folder at the end', DOCS_CLOSED, 'docs', 'End', 'focus readme.md'],
    ['Right opens a closed folder', NO_OVERRIDES, 'docs/deep', 'ArrowRight', 'toggle docs/deep'],
    ['Right on an open folder goes to its first child', DEEP_OPEN, 'docs/deep', 'ArrowRight', 'focus docs/deep/er'],
    ['Right on a file stays', NO_OVERRIDES, 'docs/guide.md', 'ArrowRight', 'focus docs/guide.md'],
    ['Left closes an open folder', NO_OVERRIDES, 'docs', 'ArrowLeft', 'toggle docs'],
    ['Left on a closed folder goes to its parent', NO_OVERRIDES, 'docs/deep', 'ArrowLeft', 'focus docs'],
    ['Left on a file goes to its parent past an open sibling folder', DEEP_OPEN, 'docs/guide.md', 'ArrowLeft', 'focus docs'],
    ['Left on a file goes to the folder right above it', NO_OVERRIDES, 'docsy/a.md', 'ArrowLeft', 'focus docsy'],
    ['Left on a top-level file stays', NO_OVERRIDES, 'readme.md', 'ArrowLeft', 'focus readme.md'],
    ['Left on a closed top-level folder stays', DOCS_CLOSED, 'docs', 'ArrowLeft', 'focus docs'],
    ['Enter is left to the row button', NO_OVERRIDES, 'docs', 'Enter', null],
    ['Space is left to the row button', NO_OVERRIDES, 'readme.md', ' ', null],
    ['Tab is left to the page', NO_OVERRIDES, 'docs', 'Tab', null],
  ])('%s', (_, overrides, path, key, expected) => {
    expect(press(overrides, path, key)).toBe(expected);
  });

  it('answers nothing for a row that is not in the list', () => {
    expect(treeKeyAction(flattenTree(TREE, NO_OVERRIDES), -1, 'ArrowDown')).toBeNull();
    expect(treeKeyAction([], 0, 'End')).toBeNull();
  });
});

describe('tabStopIndex', () => {
  const indexes = (overrides: ExpansionOverrides) =>
    new Map(flattenTree(TREE, overrides).map((row, index) => [row.node.relativePath, index]));

  it.each([
    ['the first row when nothing was focused', NO_OVERRIDES, null, 0],
    ['the preferred row when it is shown', NO_OVERRIDES, 'docsy/a.md', 4],
    ['the nearest shown folder around a hidden row', NO_OVERRIDES, 'docs/deep/er/x.md', 1],
    ['the top-level folder closed over a row', toggleExpansion(NO_OVERRIDES, 'docsy', 0), 'docsy/a.md', 3],
    ['the first row for a path gone from the tree', NO_OVERRIDES, 'gone/x.md', 0],
    ['not a folder that only shares a name prefix', DOCS_CLOSED, 'docsy-old/a.md', 0],
  ])('%s', (_, overrides, preferred, expected) => {
    expect(tabStopIndex(indexes(overrides), preferred)).toBe(expected);
  });

  it('has no tab stop in an empty tree', () => {
    expect(tabStopIndex(new Map(), 'docs')).toBe(-1);
  });
});
