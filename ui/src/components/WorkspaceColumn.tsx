import { FolderOpen } from 'lucide-react';

import { useWorkspaceStore } from '../stores/workspaceStore';
import { FileTree } from './FileTree';
import { IconButton } from './IconButton';

function WorkspaceBody() {
  const workspace = useWorkspaceStore((state) => state.workspace);
  const workspaceState = useWorkspaceStore((state) => state.workspaceState);

  if (workspace && workspace.files.length > 0) return <FileTree files={workspace.files} />;
  if (workspace) return <p className="px-3 py-5 text-xs text-muted">没有找到 Markdown 文件</p>;
  return (
    <div className="grid h-full place-items-center px-6 text-center">
      <div>
        <FolderOpen size={30} strokeWidth={1.5} className="mx-auto mb-3 text-muted" />
        <p className="text-sm font-medium">{workspaceState === 'loading' ? '正在扫描工作区…' : '尚未打开工作区'}</p>
        <p className="mt-1 text-xs leading-5 text-muted">点击右上角文件夹按钮选择目录</p>
      </div>
    </div>
  );
}

/** The left column: the workspace's name, the folder button and the file tree. */
export function WorkspaceColumn() {
  const name = useWorkspaceStore((state) => state.workspace?.name);
  const openWorkspace = useWorkspaceStore((state) => state.openWorkspace);

  return (
    <aside className="flex min-w-0 flex-col border-r border-border bg-panel">
      <div className="flex h-11 items-center justify-between border-b border-border px-3">
        <span className="truncate text-xs font-semibold uppercase tracking-wider text-muted" data-testid="workspace-title">
          {name ?? '文件'}
        </span>
        <IconButton label="打开 Markdown 工作目录" onClick={() => void openWorkspace()}>
          <FolderOpen size={16} />
        </IconButton>
      </div>
      <div className="min-h-0 flex-1 overflow-auto px-1" data-testid="workspace-body">
        <WorkspaceBody />
      </div>
    </aside>
  );
}
