// Tree nodes for the file-tree tests, named by their workspace-relative path.
import type { FileNode } from '../ipc/types';

export function file(relativePath: string): FileNode {
  const name = relativePath.split('/').at(-1)!;
  return { documentId: relativePath, name, relativePath, kind: 'file', size: 1, modifiedAt: 0, children: [] };
}

export function directory(relativePath: string, children: FileNode[]): FileNode {
  const name = relativePath.split('/').at(-1)!;
  return { documentId: null, name, relativePath, kind: 'directory', size: 0, modifiedAt: null, children };
}
