import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { FileNode } from '../ipc/types';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { FileTree } from './FileTree';

function file(relativePath: string): FileNode {
  const name = relativePath.split('/').at(-1)!;
  return { documentId: relativePath, name, relativePath, kind: 'file', size: 1, modifiedAt: 0, children: [] };
}

function directory(relativePath: string, children: FileNode[]): FileNode {
  const name = relativePath.split('/').at(-1)!;
  return { documentId: null, name, relativePath, kind: 'directory', size: 0, modifiedAt: null, children };
}

const TREE = [
  directory('docs', [directory('docs/deep', [file('docs/deep/inner.md')]), file('docs/guide.md')]),
  file('readme.md'),
];

const visiblePaths = () => screen.getAllByTestId('file-tree-row').map((row) => row.dataset.path);
const row = (path: string) => screen.getAllByTestId('file-tree-row').find((button) => button.dataset.path === path)!;

const openDocument = vi.fn(async () => true);

beforeEach(() => {
  openDocument.mockClear();
  useWorkspaceStore.setState({ activeDocument: null, openDocument });
});
afterEach(cleanup);

describe('FileTree', () => {
  it('expands top-level folders and collapses deeper ones at first', () => {
    render(<FileTree files={TREE} />);
    expect(visiblePaths()).toEqual(['docs', 'docs/deep', 'docs/guide.md', 'readme.md']);
    expect(row('docs').style.paddingLeft).toBe('6px');
    expect(row('docs/deep').style.paddingLeft).toBe('18px');
    expect(row('docs/deep').title).toBe('docs/deep');
  });

  it('toggles folders on click and forgets inner expansion when the outer folder collapses', () => {
    render(<FileTree files={TREE} />);
    fireEvent.click(row('docs/deep'));
    expect(visiblePaths()).toContain('docs/deep/inner.md');
    expect(row('docs/deep/inner.md').style.paddingLeft).toBe('30px');
    fireEvent.click(row('docs'));
    expect(visiblePaths()).toEqual(['docs', 'readme.md']);
    fireEvent.click(row('docs'));
    expect(visiblePaths()).toEqual(['docs', 'docs/deep', 'docs/guide.md', 'readme.md']);
  });

  it('opens a file on click, again for the active one, and highlights the active row', () => {
    useWorkspaceStore.setState({
      activeDocument: { documentId: 'r', relativePath: 'readme.md', name: 'readme.md', content: '', size: 0, modifiedAt: 0 },
    });
    render(<FileTree files={TREE} />);
    fireEvent.click(row('docs/guide.md'));
    fireEvent.click(row('readme.md'));
    expect(openDocument.mock.calls).toEqual([['docs/guide.md'], ['readme.md']]);
    expect(row('readme.md').className).toContain('bg-primary/15 text-primary');
    expect(row('docs/guide.md').className).toContain('text-foreground hover:bg-surface');
  });

  it('keeps the expansion of rows found again in a new tree', () => {
    const { rerender } = render(<FileTree files={TREE} />);
    fireEvent.click(row('docs/deep'));
    rerender(<FileTree files={[...TREE.map((node) => ({ ...node })), file('zz.md')]} />);
    expect(visiblePaths()).toContain('docs/deep/inner.md');
  });
});
