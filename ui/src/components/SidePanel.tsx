import { Link2, ListTree } from 'lucide-react';
import type { ReactNode } from 'react';

import { useWorkspaceStore } from '../stores/workspaceStore';
import { BacklinksPanel } from './BacklinksPanel';
import { TableOfContents } from './TableOfContents';

export type SideTab = 'toc' | 'backlinks';

export interface SidePanelProps {
  sideTab: SideTab;
  onSelectTab: (tab: SideTab) => void;
}

interface SideTabButtonProps {
  selected: boolean;
  onClick: () => void;
  children: ReactNode;
}

function SideTabButton({ selected, onClick, children }: SideTabButtonProps) {
  return (
    <button
      type="button"
      className={`flex h-8 flex-1 items-center justify-center gap-1 rounded text-[11px] transition ${
        selected ? 'bg-surface text-foreground' : 'text-muted hover:text-foreground'
      }`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function SidePanel({ sideTab, onSelectTab }: SidePanelProps) {
  const activeDocument = useWorkspaceStore((state) => state.activeDocument);

  let body: ReactNode;
  if (!activeDocument) body = <p className="px-4 py-5 text-xs text-muted">打开文档后显示相关信息</p>;
  else if (sideTab === 'toc') body = <TableOfContents content={activeDocument.content} />;
  else body = <BacklinksPanel documentId={activeDocument.documentId} />;

  return (
    <aside className="hidden min-w-0 border-l border-border bg-panel lg:block" data-testid="side-panel">
      <div className="flex h-11 items-center border-b border-border px-1.5">
        <SideTabButton selected={sideTab === 'toc'} onClick={() => onSelectTab('toc')}>
          <ListTree size={13} />
          目录
        </SideTabButton>
        <SideTabButton selected={sideTab === 'backlinks'} onClick={() => onSelectTab('backlinks')}>
          <Link2 size={13} />
          链接
        </SideTabButton>
      </div>
      <div className="max-h-[calc(100vh-7.25rem)] overflow-auto" data-testid="side-panel-body">
        {body}
      </div>
    </aside>
  );
}
