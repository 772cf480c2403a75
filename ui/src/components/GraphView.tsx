import { LoaderCircle, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';

import { getKnowledgeGraph } from '../ipc/commands';
import type { GraphNode, KnowledgeGraph } from '../ipc/types';
import { graphRequestFor, type GraphMode } from '../markdown/graphModel';
import { useThemeStore } from '../stores/themeStore';
import { useWorkspaceStore, type FailedRead } from '../stores/workspaceStore';
import { GraphCanvas } from './GraphCanvas';
import { GraphHeader } from './GraphHeader';
import { GraphNodeCard } from './GraphNodeCard';

export interface GraphViewProps {
  centerDocumentId: string | null;
  onClose: () => void;
}

type GraphStatus = 'loading' | 'ready' | 'error';

interface FailedOpen {
  node: GraphNode;
  failure: FailedRead | null;
}

/**
 * Laid over the top of the graph rather than above it: the canvas is sized
 * when it is built, and a line that pushed it down would cut off its bottom.
 * The fitted graph keeps a margin there, so no node starts out beneath it.
 */
function GraphOpenErrorLine({ message }: { message: string }) {
  return (
    <div className="absolute inset-x-0 top-0 z-10 bg-canvas">
      <p
        role="alert"
        data-testid="graph-open-error"
        className="break-words border-b border-red-500/30 bg-red-500/10 px-4 py-2 text-xs text-red-600 dark:text-red-300"
      >
        {message}
      </p>
    </div>
  );
}

export function GraphView({ centerDocumentId, onClose }: GraphViewProps) {
  const theme = useThemeStore((state) => state.theme);
  const openDocument = useWorkspaceStore((state) => state.openDocument);
  // A new object on every successful folder open, the same folder read again
  // included: with no document open the centre stays null across folders, so
  // only this tells the graph that the back end now holds another one.
  const workspace = useWorkspaceStore((state) => state.workspace);
  const failedRead = useWorkspaceStore((state) => state.failedRead);
  // Set alone, without a failed read, when a folder failed to open; the graph
  // shown is still the one of the folder the back end holds.
  const error = useWorkspaceStore((state) => state.error);
  const [mode, setMode] = useState<GraphMode>(centerDocumentId !== null ? 'local' : 'global');
  const [depth, setDepth] = useState(1);
  const [graph, setGraph] = useState<KnowledgeGraph | null>(null);
  const [selected, setSelected] = useState<GraphNode | null>(null);
  const [status, setStatus] = useState<GraphStatus>('loading');
  const [failedOpen, setFailedOpen] = useState<FailedOpen | null>(null);

  useEffect(() => {
    setStatus('loading');
    setSelected(null);
    const request = graphRequestFor(mode, centerDocumentId, depth);
    if (request === null) {
      setMode('global');
      return;
    }
    // Cleared by the next load or when the view goes: only the newest answer counts.
    let current = true;
    getKnowledgeGraph(request.centerDocumentId, request.depth, request.limit).then(
      (answer) => {
        if (!current) return;
        setGraph(answer);
        setStatus('ready');
      },
      () => {
        if (current) setStatus('error');
      },
    );
    return () => {
      current = false;
    };
  }, [centerDocumentId, depth, mode, workspace]);

  // A failed open leaves the graph up, where the document side's message can't
  // be seen, so the graph shows the store's failure itself until the next open
  // starts: on the card while it shows the node whose button started the read,
  // else in a line that names the file (a click in the tree or the backlinks
  // panel, or the card of a node no longer shown), or the folder that failed.
  const openSelected = async (node: GraphNode) => {
    setFailedOpen(null);
    if (await openDocument(node.relativePath)) onClose();
    else setFailedOpen({ node, failure: useWorkspaceStore.getState().failedRead });
  };
  // Keyed to the node: a slow read that fails after another node was tapped
  // belongs to the card that is gone, not to this one.
  const cardError =
    failedRead !== null && failedOpen?.failure === failedRead && failedOpen.node.id === selected?.id ? failedRead.message : null;
  const lineMessage = failedRead !== null ? `${failedRead.message}：${failedRead.relativePath}` : error;

  return (
    <div className="relative flex h-full min-h-0 flex-col bg-canvas" data-testid="graph-view" data-status={status}>
      <GraphHeader
        mode={mode}
        depth={depth}
        graph={graph}
        localDisabled={centerDocumentId === null}
        onModeChange={setMode}
        onDepthChange={setDepth}
        onClose={onClose}
      />
      <div className="relative min-h-0 flex-1">
        {lineMessage !== null && cardError === null && <GraphOpenErrorLine message={lineMessage} />}
        {status === 'loading' && (
          <div className="grid h-full place-items-center text-xs text-muted">
            <span className="flex items-center gap-2">
              <LoaderCircle size={15} className="animate-spin" />
              正在构建图谱…
            </span>
          </div>
        )}
        {status === 'error' && (
          <div className="grid h-full place-items-center text-xs text-red-500">
            <span className="flex items-center gap-2">
              <TriangleAlert size={15} />
              无法加载图谱
            </span>
          </div>
        )}
        {status === 'ready' && graph && <GraphCanvas data={graph} theme={theme} onNodeSelect={setSelected} />}
        {graph?.truncated && (
          <div className="absolute bottom-3 left-3 rounded border border-amber-500/30 bg-amber-500/10 px-2 py-1 text-[10px] text-amber-600 dark:text-amber-300">
            结果已按节点上限裁剪
          </div>
        )}
      </div>
      {selected && (
        <GraphNodeCard
          node={selected}
          error={cardError}
          onOpen={() => void openSelected(selected)}
        />
      )}
    </div>
  );
}
