import { describe, expect, it } from 'vitest';

import { flattenTree, keepFoundDirectories, NO_OVERRIDES, rowExtent, toggleExpansion, type ExpansionOverrides } from './fileTreeRows';
import { directory, file } from './fileTreeFixtures';


const TREE = [
  directory('docs', [directory('docs/deep', [directory('docs/deep/er', [file('docs/deep/er/x.md')]), file('docs/deep/inner.md')]), file('docs/guide.md')]),
  directory('docsy', [file('docsy/a.md')]),
  file('readme.md'),
];

const shown = (overrides: ExpansionOverrides) => flattenTree(TREE, overrides).map((row) => `${row.depth}:${row.node.relativePath}`);

function clicks(...paths: Array<[string, number]>): ExpansionOverrides {
  return paths.reduce((overrides, [path, depth]) => toggleExpansion(overrides, path, depth), NO_OVERRIDES);
}

describe('flattenTree', () => {
  it('opens the top level and keeps deeper folders closed at first', () => {
    expect(shown(NO_OVERRIDES)).toEqual(['0:docs', '1:docs/deep', '1:docs/guide.md', '0:docsy', '1:docsy/a.md', '0:readme.md']);
    const rows = flattenTree(TREE, NO_OVERRIDES);
    expect(rows.map((row) => row.expanded)).toEqual([true, false, false, true, false, false]);
    expect(rows.map((row) => [row.position, row.siblings])).toEqual([[1, 3], [1, 2], [2, 2], [2, 3], [1, 1], [3, 3]]);
  });

  it.each([
    ['a deeper folder opened', clicks(['docs/deep', 1]), ['0:docs', '1:docs/deep', '2:docs/deep/er', '2:docs/deep/inner.md', '1:docs/guide.md', '0:docsy', '1:docsy/a.md', '0:readme.md']],
    ['a top-level folder closed', clicks(['docs', 0]), ['0:docs', '0:docsy', '1:docsy/a.md', '0:readme.md']],
    ['a folder closed and opened again forgets what was open inside it', clicks(['docs/deep', 1], ['docs/deep/er', 2], ['docs', 0], ['docs', 0]), ['0:docs', '1:docs/deep', '1:docs/guide.md', '0:docsy', '1:docsy/a.md', '0:readme.md']],
    ['closing a folder leaves a sibling sharing its name prefix alone', clicks(['docs', 0]), ['0:docs', '0:docsy', '1:docsy/a.md', '0:readme.md']],
    ['an inner folder closed again', clicks(['docs/deep', 1], ['docs/deep', 1]), ['0:docs', '1:docs/deep', '1:docs/guide.md', '0:docsy', '1:docsy/a.md', '0:readme.md']],
  ])('%s', (_, overrides, expected) => {
    expect(shown(overrides)).toEqual(expected);
  });

  it('stores only what differs from the default', () => {
    expect(clicks(['docs', 0], ['docs', 0]).size).toBe(0);
    expect(clicks(['docs/deep', 1], ['docs/deep', 1]).size).toBe(0);
    expect([...clicks(['docs/deep', 1], ['docs/deep/er', 2], ['docs', 0])]).toEqual([['docs', false]]);
  });

  it('flattens a folder of a hundred thousand files', () => {
    const many = [directory('big', Array.from({ length: 100_000 }, (_, i) => file(`big/${i}.md`)))];
    const rows = flattenTree(many, NO_OVERRIDES);
    expect(rows).toHaveLength(100_001);
    expect(rows.at(-1)).toMatchObject({ depth: 1, position: 100_000, siblings: 100_000 });
  });
});

describe('keepFoundDirectories', () => {
  it('keeps the overrides of directories found again and drops the rest', () => {
    const overrides = clicks(['docs/deep', 1], ['docsy', 0]);
    expect(keepFoundDirectories(overrides, TREE)).toBe(overrides);
    const without = keepFoundDirectories(overrides, [TREE[0], file('readme.md')]);
    expect([...without]).toEqual([['docs/deep', true]]);
  });
});

describe('rowExtent', () => {
  it('puts the gap above top-level rows after the first only', () => {
    const rows = flattenTree(TREE, NO_OVERRIDES);
    expect(rows.map((_, index) => rowExtent(rows, index))).toEqual([28, 28, 28, 30, 28, 30]);
  });
});
