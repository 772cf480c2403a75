import { describe, expect, it } from 'vitest';

import type { Backlink } from '../ipc/types';
import { groupBacklinksBySource } from './backlinks';

function backlink(sourceDocumentId: string, line: number, sourceRelativePath = `${sourceDocumentId}.md`): Backlink {
  return {
    sourceDocumentId,
    sourceRelativePath,
    sourceName: sourceDocumentId.toUpperCase(),
    rawTarget: 'x',
    heading: null,
    displayText: null,
    line,
    context: `${sourceDocumentId}:${line}`,
  };
}

describe('groupBacklinksBySource', () => {
  it('keeps groups in order of first appearance and references in order received', () => {
    const list = [backlink('b', 3), backlink('b', 9), backlink('a', 1), backlink('b', 9), backlink('c', 2), backlink('a', 7)];
    const groups = groupBacklinksBySource(list);
    expect(groups.map((group) => [group.documentId, group.name, group.relativePath])).toEqual([
      ['b', 'B', 'b.md'],
      ['a', 'A', 'a.md'],
      ['c', 'C', 'c.md'],
    ]);
    expect(groups.map((group) => group.references.map((reference) => reference.line))).toEqual([[3, 9, 9], [1, 7], [2]]);
    expect(groups[0].references[1]).toBe(list[1]);
  });

  it('keys groups by document id, not by path, and takes the first backlink of a source', () => {
    const groups = groupBacklinksBySource([backlink('a', 1, 'A.md'), backlink('a', 2, 'renamed.md'), backlink('z', 1, 'A.md')]);
    expect(groups.map((group) => [group.documentId, group.relativePath, group.references.length])).toEqual([
      ['a', 'A.md', 2],
      ['z', 'A.md', 1],
    ]);
  });

  it('gives no groups for no backlinks', () => {
    expect(groupBacklinksBySource([])).toEqual([]);
  });
});
