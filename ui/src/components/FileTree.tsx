import type { FileNode } from '../ipc/types';
import { FileTreeNode } from './FileTreeNode';

export interface FileTreeProps {
  files: FileNode[];
}

export function FileTree({ files }: FileTreeProps) {
  return (
    <ul className="space-y-0.5 py-1" data-testid="file-tree">
      {files.map((node) => (
        <FileTreeNode key={node.relativePath} node={node} depth={0} />
      ))}
    </ul>
  );
}
