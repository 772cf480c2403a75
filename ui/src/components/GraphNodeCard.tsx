import { Earth, FileText } from 'lucide-react';

import type { GraphNode } from '../ipc/types';

export interface GraphNodeCardProps {
  node: GraphNode;
  /** Why the last open from this card failed, or null. */
  error: string | null;
  onOpen: () => void;
}

export function GraphNodeCard({ node, error, onOpen }: GraphNodeCardProps) {
  return (
    <div
      className="absolute bottom-4 right-4 w-64 rounded-lg border border-border bg-panel p-3 shadow-xl"
      data-testid="graph-node-card"
    >
      <div className="flex items-start gap-2">
        <FileText size={15} className="mt-0.5 shrink-0 text-primary" />
        <div className="min-w-0">
          <p className="truncate text-xs font-semibold">{node.label}</p>
          <p className="truncate text-[10px] text-muted">{node.relativePath}</p>
        </div>
      </div>
      <div className="mt-2 flex items-center text-[10px] text-muted">
        <Earth size={11} className="mr-1" />
        连接度 {node.degree}
        <button type="button" className="ml-auto rounded bg-primary px-2 py-1 text-white" onClick={onOpen}>
          打开文档
        </button>
      </div>
      {error !== null && (
        <p
          role="alert"
          className="mt-2 rounded border border-red-500/30 bg-red-500/10 px-2 py-1 text-[10px] text-red-600 dark:text-red-300"
        >
          {error}
        </p>
      )}
    </div>
  );
}
