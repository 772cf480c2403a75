import { Network, X } from 'lucide-react';

import type { KnowledgeGraph } from '../ipc/types';
import type { GraphMode } from '../markdown/graphModel';

export interface GraphHeaderProps {
  mode: GraphMode;
  depth: number;
  /** The graph shown, which stays the previous one while a load runs. */
  graph: KnowledgeGraph | null;
  localDisabled: boolean;
  onModeChange: (mode: GraphMode) => void;
  onDepthChange: (depth: number) => void;
  onClose: () => void;
}

const MODES: Array<[GraphMode, string]> = [
  ['local', '局部'],
  ['global', '全局'],
];

export function GraphHeader({ mode, depth, graph, localDisabled, onModeChange, onDepthChange, onClose }: GraphHeaderProps) {
  return (
    <div className="flex h-11 shrink-0 items-center gap-2 border-b border-border bg-panel px-3">
      <Network size={15} className="text-primary" />
      <span className="text-xs font-semibold">文档关系图谱</span>
      <div className="ml-3 flex rounded-md bg-surface p-0.5">
        {MODES.map(([value, label]) => (
          <button
            key={value}
            type="button"
            className={`rounded px-2 py-1 text-[11px] ${mode === value ? 'bg-panel shadow-sm' : 'text-muted'}`}
            disabled={value === 'local' && localDisabled}
            onClick={() => onModeChange(value)}
          >
            {label}
          </button>
        ))}
      </div>
      {mode === 'local' && (
        <label className="flex items-center gap-1 text-[11px] text-muted">
          深度
          <select
            className="rounded border border-border bg-panel px-1 py-0.5 text-foreground"
            value={depth}
            onChange={(event) => onDepthChange(Number(event.target.value))}
          >
            {[1, 2, 3].map((value) => (
              <option key={value} value={value}>
                {value}
              </option>
            ))}
          </select>
        </label>
      )}
      {graph ? (
        <span className="ml-auto text-[10px] text-muted" data-testid="graph-counts">
          {graph.nodes.length} 节点 · {graph.edges.length} 关系
        </span>
      ) : (
        <span className="ml-auto" />
      )}
      <button type="button" className="grid size-7 place-items-center rounded hover:bg-surface" title="关闭图谱" onClick={onClose}>
        <X size={15} />
      </button>
    </div>
  );
}
